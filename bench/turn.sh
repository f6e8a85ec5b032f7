#!/usr/bin/env bash
# Photos taken the other way on this machine: makes simulated 12 MP portrait photos (the landscape
# sheet on its side, a quarter turn either way, no EXIF orientation tag) of a 100-question sheet
# with the orientation mark, and the same photos taken landscape; runs quorvel-grade on both on
# one thread and counts the lines that read right (status, score, every question's letters and
# the turn); then times grading a decoded photo of each kind (turn_bench).
# Usage: bench/turn.sh [BUILD_DIR] [PHOTOS]   (default build, 40 photos)
# Build first (RelWithDebInfo or Release): cmake --build BUILD_DIR --target turn_bench quorvel-grade
set -euo pipefail
build="${1:-build}"
count="${2:-40}"
bench="$build/bench/turn_bench"
grade="$build/tools/grade/quorvel-grade"
for b in "$bench" "$grade"; do
  [[ -x "$b" ]] || { echo "turn: no $b; build the targets turn_bench and quorvel-grade" >&2; exit 2; }
done
grade="$(cd "$(dirname "$grade")" && pwd)/$(basename "$grade")"  # the runs work in the photos' folder
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

echo "making $count portrait photos (3000 x 4000) and the same photos landscape..." >&2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench" --make "$dir" "$count" 2>/dev/null

# quorvel-grade on one kind of photo: prints the seconds it took; its lines go to DIR/KIND.txt.
run() {  # kind -> seconds
  local start end
  start=$(date +%s.%N)
  (cd "$dir" && "$grade" --quiet -j 1 --template sheet.jpg.dat --key key.txt \
    "$1"-*.jpg >"$1.txt" 2>/dev/null) || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
load_before=$(cut -d' ' -f1 /proc/loadavg)
landscape=$(run landscape)
portrait=$(run portrait)

# Right: the line as expected; wrong: graded with another score or other letters; the rest was
# not graded (or graded in another turn).
tally() {  # kind -> "right wrong other"
  awk -F'\t' -v kind="$1" '
    NR == FNR { want[$1] = $0; next }
    {
      if ($0 == want[$1]) right++
      else if ($2 == ">ok") {
        split(want[$1], w, "\t")
        if ($3 != w[3] || $4 != w[4]) wrong++; else other++
      } else other++
    }
    END { printf "%d %d %d\n", right, wrong, other }' \
    <(grep "^$1-" "$dir/expected.txt") "$dir/$1.txt"
}
read -r pr pw po <<<"$(tally portrait)"
read -r lr lw lo <<<"$(tally landscape)"

echo "timing grading a decoded photo (median of ${REPS:-3} runs)..." >&2
QUORVEL_TURN_DIR="$dir" "$bench" --benchmark_repetitions="${REPS:-3}" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$dir/times.json" 2>/dev/null

python3 - "$dir/times.json" "$count" "$portrait" "$landscape" "$load_before" \
  "$pr" "$pw" "$po" "$lr" "$lw" "$lo" <<'PY'
import json, sys
times, count, portrait, landscape, load = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
pr, pw, po, lr, lw, lo = map(int, sys.argv[6:12])
ms, allocs = {}, {}
for b in json.load(open(times))["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    t = b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    ms[b["run_name"]] = t
    if "allocs" in b:
        allocs[b["run_name"]] = b["allocs"]
print("| photos (%d each) | read right | wrong score | not graded | quorvel-grade, 1 thread | grading a decoded photo | allocations |" % count)
print("|---|---:|---:|---:|---:|---:|---:|")
for name, key, r, w, o, secs in (("landscape", "BM_GradePhoto/0", lr, lw, lo, landscape),
                                  ("portrait, on its side", "BM_GradePhoto/1", pr, pw, po, portrait)):
    print("| %s | %d | %d | %d | %.1f ms a photo | %.2f ms | %s |" %
          (name, r, w, o, secs * 1000 / count, ms.get(key, 0.0),
           "%.1f" % allocs[key] if key in allocs else "-"))
print()
print("Extra per portrait photo: %.2f ms processor time grading, %.1f ms end to end"
      " (wall clock, load average %s before)." %
      (ms.get("BM_GradePhoto/1", 0.0) - ms.get("BM_GradePhoto/0", 0.0),
       (portrait - landscape) * 1000 / count, load))
PY
