#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and starts it; in demo mode when there is no camera.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --runtime
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

args=("$@")
if ! compgen -G "/dev/video*" >/dev/null; then
  echo "run: no camera found, starting the demo"
  args=(--demo "$@")
fi
exec build-release/app/quorvel "${args[@]}"
