#!/usr/bin/env bash
# Long reliability run of the results book, beyond what CI runs (see
# tests/results/reliability_test.cpp): many rounds of a writer killed at a random point during
# 1000 records, many runs of two writers at once, and, as root, a really full file system and a
# read-only mount.
# Usage: scripts/results-soak.sh [KILL-ROUNDS] [WRITER-RUNS]   (defaults 200 and 50)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-200}"
runs="${2:-50}"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target results_tests quorvel-results -j "$(nproc)"
tests=build/tests/results/results_tests

echo "== writer killed at random points: $rounds rounds of up to 1000 records =="
start=$SECONDS
QUORVEL_RESULTS_KILL_ROUNDS="$rounds" "$tests" --gtest_brief=1 \
  --gtest_filter='ReliabilityTest.WriterKilled*'
echo "kill rounds: $rounds in $((SECONDS - start)) s"

echo "== two writers at once: $runs runs of 2 x 150 records =="
start=$SECONDS
"$tests" --gtest_brief=1 --gtest_repeat="$runs" --gtest_filter='ReliabilityTest.TwoWriters*'
echo "two-writer runs: $runs in $((SECONDS - start)) s"

if [[ $(id -u) -ne 0 ]]; then
  echo "not root: the full file system and the read-only mount are left out"
  exit 0
fi

work=$(mktemp -d)
cleanup() {
  umount "$work/small" 2>/dev/null || true
  umount "$work/ro" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "== a really full file system (tmpfs of 2 MiB) =="
mkdir -p "$work/small"
mount -t tmpfs -o size=2m tmpfs "$work/small"
QUORVEL_RESULTS_FULL_DISK_DIR="$work/small" "$tests" --gtest_brief=1 \
  --gtest_filter='ReliabilityTest.FullDisk*'
umount "$work/small"

echo "== a book on a read-only mount =="
book="$work/book/results.sqlite"
mkdir -p "$work/book" "$work/ro"
printf 'id,name\n1001,Zhang San\n' >"$work/roster.csv"
build/tools/results/quorvel-results --book "$book" roster import "$work/roster.csv"
mount --bind "$work/book" "$work/ro"
mount -o remount,bind,ro "$work/ro"
set +e
out=$(build/tools/results/quorvel-results --book "$work/ro/results.sqlite" roster import \
  "$work/roster.csv" 2>&1)
code=$?
set -e
echo "$out"
if [[ $code -ne 1 || "$out" != *"read-only"* ]]; then
  echo "FAILED: writing into a book on a read-only mount must fail with exit code 1 and say why"
  exit 1
fi
build/tools/results/quorvel-results --book "$work/ro/results.sqlite" roster list
echo "results soak: all passed"
