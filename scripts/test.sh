#!/usr/bin/env bash
# Installs what is missing, builds Quorvel with its tests and runs every test.
# Usage: scripts/test.sh [--sanitize address,undefined|thread] [--build-dir DIR] [--target T]
#                       [ctest args...]
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=""
build_dir=""
target=all
while [[ $# -gt 0 ]]; do
  case "$1" in
    --sanitize) sanitize="$2"; shift 2 ;;
    --build-dir) build_dir="$2"; shift 2 ;;
    --target) target="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [[ -z "$build_dir" ]]; then
  build_dir="build"
  [[ -n "$sanitize" ]] && build_dir="build-${sanitize//,/-}"
fi

scripts/install-deps.sh

bench=ON
build_type=RelWithDebInfo
if [[ -n "$sanitize" ]]; then
  bench=OFF
  build_type=Debug
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
  -DQUORVEL_SANITIZE="$sanitize" -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_BUILD_BENCH="$bench"
cmake --build "$build_dir" -j "$(nproc)" --target "$target"

# Tests never need a display: Qt draws offscreen.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
