#!/usr/bin/env bash
# Runs the engine benchmark and prints each step's CPU time as a multiple of the yardstick,
# cv::cvtColor BGR to gray of the same camera frame, together with the heap allocations per
# pass. Every benchmark runs REPS times (default 10); the table shows the fastest and the median
# run, since on a shared machine the fastest is the one least disturbed by other work.
# Usage: bench/ratio.sh [BUILD_DIR] [extra benchmark arguments...]
# Build first with -DCMAKE_BUILD_TYPE=Release or RelWithDebInfo: Debug figures mean little.
set -euo pipefail
build_dir="${1:-build}"
shift || true
bench="$build_dir/bench/engine_bench"
if [[ ! -x "$bench" ]]; then
  echo "no $bench: build the target engine_bench first" >&2
  exit 2
fi
"$bench" --benchmark_format=csv --benchmark_repetitions="${REPS:-10}" "$@" 2>/dev/null |
  awk -F, '
    NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /^"?allocs"?$/) col = i; next }
    {
      name = $1; gsub(/"/, "", name)
      if (name ~ /_(mean|median|stddev|cv)$/) next
      t = $4; unit = $5
      if (unit == "us") t *= 1000; else if (unit == "ms") t *= 1e6; else if (unit == "s") t *= 1e9
      if (!(name in count)) order[++n] = name
      runs[name, ++count[name]] = t
      if (col) allocs[name] = $col
    }
    function sorted_at(name, k,   i, j, m, a, tmp) {
      m = count[name]
      for (i = 1; i <= m; ++i) a[i] = runs[name, i]
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (a[j] < a[i]) { tmp = a[i]; a[i] = a[j]; a[j] = tmp }
      return a[k]
    }
    END {
      for (i = 1; i <= n; ++i) {
        nm = order[i]
        best[nm] = sorted_at(nm, 1)
        mid[nm] = sorted_at(nm, int((count[nm] + 1) / 2))
        if (nm ~ /Yardstick/) { yb = best[nm]; ym = mid[nm] }
      }
      if (!yb) { print "no yardstick in the output" > "/dev/stderr"; exit 1 }
      printf "| %-24s | %9s | %8s | %10s | %8s | %6s |\n", "benchmark", "best [us]", "x yard", "median [us]", "x yard", "allocs"
      printf "|%s|%s|%s|%s|%s|%s|\n", "--------------------------", "-----------:", "---------:", "------------:", "---------:", "-------:"
      for (i = 1; i <= n; ++i) {
        nm = order[i]
        printf "| %-24s | %9.1f | %8.2f | %11.1f | %8.2f | %6s |\n", nm, best[nm] / 1000, best[nm] / yb, mid[nm] / 1000, mid[nm] / ym, allocs[nm]
      }
    }'
