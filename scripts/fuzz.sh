#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS-PER-TARGET]   (default 30)
# The targets are those that tests/fuzz/CMakeLists.txt declares with quorvel_fuzzer(); a target
# that does not build or run, or finds a problem, makes the run fail.
# Each target starts from its seed corpus in tests/fuzz/corpus/<name>/ (a working copy is used,
# so the repository's corpus stays small). Findings are written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"

targets=$(sed -n 's/^quorvel_fuzzer(\([a-z_]*\).*/\1/p' tests/fuzz/CMakeLists.txt)
[[ -n "$targets" ]] || { echo "fuzz: no quorvel_fuzzer() in tests/fuzz/CMakeLists.txt" >&2; exit 1; }

scripts/install-deps.sh
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_BUILD_FUZZERS=ON -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
# shellcheck disable=SC2086  # one argument per target
cmake --build build-fuzz -j "$(nproc)" --target $targets

mkdir -p build-fuzz/findings
status=0
for t in $targets; do
  bin="build-fuzz/tests/fuzz/$t"
  if [[ ! -x "$bin" ]]; then
    echo "fuzz: $t was not built ($bin is missing)"
    status=1
    continue
  fi
  name="${t#fuzz_}"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  [[ -d "tests/fuzz/corpus/$name" ]] && cp -n "tests/fuzz/corpus/$name"/* "$work"/ 2>/dev/null || true
  echo "== $t for ${seconds}s =="
  if ! "$bin" "$work" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -max_len=65536 -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1 \
      >"build-fuzz/$t.log" 2>&1; then
    echo "fuzz: $t FOUND A PROBLEM, see build-fuzz/$t.log and build-fuzz/findings/"
    tail -n 40 "build-fuzz/$t.log"
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/$t.log" | tail -n 2 || true
done
exit $status
