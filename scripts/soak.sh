#!/usr/bin/env bash
# Long soak run of the reading session (see tests/app/soak_main.cpp), optionally under
# ThreadSanitizer. Usage: scripts/soak.sh [GRABS] [--tsan]   (camera grabs, 10000 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
grabs="${1:-10000}"
if [[ "${2:-}" == "--tsan" ]]; then
  dir=build-thread
  scripts/install-deps.sh
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=thread \
    -DQUORVEL_BUILD_BENCH=OFF >/dev/null
  export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/tsan.supp"
else
  dir=build
  scripts/install-deps.sh
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" --target app_soak -j "$(nproc)"
QT_QPA_PLATFORM=offscreen "$dir/tests/app/app_soak" --passes "$grabs"
