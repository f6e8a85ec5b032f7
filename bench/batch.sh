#!/usr/bin/env bash
# Batch grading speed on this machine: makes simulated 12 MP phone photos (JPEG) and webcam frames
# of a 100-question sheet, times each stage of grading one picture on one thread (decoding at
# full size and at the reduced size quorvel-grade uses, scaling to 640 x 480, the pipeline, and
# the PNG a sheet costs in the results book), then runs quorvel-grade itself on the photos with
# one thread and with one per core. Prints a table of milliseconds per picture and pictures per
# minute.
# Usage: bench/batch.sh [BUILD_DIR] [PHOTOS]   (default build, 24 photos)
# Build first (RelWithDebInfo or Release): cmake --build BUILD_DIR --target batch_bench quorvel-grade
set -euo pipefail
build="${1:-build}"
count="${2:-24}"
bench="$build/bench/batch_bench"
grade="$build/tools/grade/quorvel-grade"
for b in "$bench" "$grade"; do
  [[ -x "$b" ]] || { echo "batch: no $b; build the targets batch_bench and quorvel-grade" >&2; exit 2; }
done
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

echo "making $count photos (4000 x 3000) and $count webcam frames (640 x 480)..." >&2
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$bench" --make "$dir" "$count" 2>/dev/null
photo_mb=$(du -cb "$dir"/photo-*.jpg | awk 'END { printf "%.1f", $1 / '"$count"' / 1e6 }')

echo "timing the stages (median of ${REPS:-3} runs each)..." >&2
QUORVEL_BATCH_DIR="$dir" "$bench" --benchmark_format=json \
  --benchmark_repetitions="${REPS:-3}" --benchmark_report_aggregates_only=true \
  >"$dir/stages.json" 2>/dev/null

# The grader end to end on the photos: reading the files, every stage, printing the lines.
end_to_end() {  # jobs -> seconds
  local start end
  start=$(date +%s.%N)
  "$grade" --quiet -j "$1" --template "$dir/sheet.jpg.dat" --key "$dir/key.txt" \
    "$dir"/photo-*.jpg >"$dir/out.txt"
  end=$(date +%s.%N)
  if [[ $(grep -c $'\t>ok\t' "$dir/out.txt") -ne "$count" ]]; then
    echo "batch: not every photo was graded" >&2
    exit 1
  fi
  echo "$end - $start" | bc -l
}
echo "grading the photos with quorvel-grade..." >&2
load_before=$(cut -d' ' -f1 /proc/loadavg)
one=$(end_to_end 1)
cores=$(nproc)
all=$(end_to_end 0)

python3 - "$dir/stages.json" "$count" "$one" "$all" "$cores" "$photo_mb" "$load_before" <<'PY'
import json, sys
stages, count, one, allc, cores, mb, load = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5]), sys.argv[6], sys.argv[7]
ms = {}
for b in json.load(open(stages))["benchmarks"]:
    # The median of the repetitions; a single run is reported as it is.
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    # Processor time: on a shared machine the wall clock also counts the others' work.
    t = b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    if b.get("run_type") == "aggregate" or b["run_name"] not in ms:
        ms[b["run_name"]] = t
rows = [("12 MP photo, full-size decode", "0"), ("12 MP photo, reduced decode", "1"),
        ("webcam frame 640 x 480", "2")]
out = ms.get("BM_OutputBookPicture", 0.0)
print("| picture | decode | scale | pipeline | total | pictures/min, 1 core | on %d cores (ideal) |"
      " with the book's PNG (%.1f ms) on %d cores |" % (cores, out, cores))
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for name, k in rows:
    d, s, p = ms["BM_Decode/" + k], ms["BM_Scale/" + k], ms["BM_Pipeline/" + k]
    total = d + s + p
    print("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.0f | %.0f | %.0f |" %
          (name, d, s, p, total, 60000 / total, cores * 60000 / total,
           cores * 60000 / (total + out)))
print()
print("Stages: processor time per picture on one thread; pictures/min = 60 s / total.")
print("quorvel-grade on %d photos of 12 MP (%s MB each, reduced decode, no book), wall clock,"
      " load average %s before:" % (count, mb, load))
print("  1 thread:            %.1f s, %.0f pictures per minute" % (one, count * 60 / one))
print("  --jobs 0 (%d cores):  %.1f s, %.0f pictures per minute" % (cores, allc, count * 60 / allc))
PY
