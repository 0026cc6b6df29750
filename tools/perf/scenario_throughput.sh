#!/usr/bin/env bash
# Scenario throughput of the bench (a benchmark, not a test): frames per second and peak memory of
# a 1,000,001-frame closed-loop run, with no outputs and with the CSV and the chart; then of the
# replay of a recording of that run, made with the recorder in front of the plug-in (make_recording,
# at a pace the recorder keeps up with: about 95 MB in a temporary folder, not committed).
# With "10m", the same run with 1 ms frames: 10,000,000 frames, the most one run may have (made
# from the committed scenario, not committed itself: the CSV alone is 1.4 GB, in a temporary folder).
# Usage: tools/perf/scenario_throughput.sh [BUILD_DIR] [10m]   (default build/native)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/native}
bench=$build/bin/bench
scenario=$here/closed-loop-1m.scn
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
frames=1000001
if [ "${2:-}" = 10m ]; then
  sed -e 's/^step 10ms$/step 1ms/' -e 's/^end 10000$/end 9999.999/' "$scenario" >"$out/closed-loop-10m.scn"
  scenario=$out/closed-loop-10m.scn
  frames=10000000
fi
measure() {
  local name=$1
  shift
  /usr/bin/time -v "$bench" --check "$@" >"$out/stdout" 2>"$out/time" || {
    cat "$out/stdout" "$out/time"
    exit 1
  }
  local seconds kb
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$out/time")
  kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$out/time")
  awk -v n="$name" -v f=$frames -v s="$seconds" -v kb="$kb" \
    'BEGIN { printf "%-22s %8.2f s  %9.0f frames/s  peak %7.1f MB\n", n, s, f / s, kb / 1024 }'
}
measure "no outputs (--check)" "$scenario"
measure "csv" "$scenario" --csv "$out/run.csv"
measure "chart" "$scenario" --svg "$out/run.svg"
ls -l "$out/run.csv" "$out/run.svg" | awk '{ print "  " $5 " bytes  " $9 }'
[ "${2:-}" = 10m ] && exit 0
"$build/bin/make_recording" "$scenario" "$out/recording.scn" >/dev/null
measure "replay (--check)" "$out/recording.scn"
measure "replay, csv" "$out/recording.scn" --csv "$out/replay.csv"
measure "replay, chart" "$out/recording.scn" --svg "$out/replay.svg"
ls -l "$out/recording.scn" | awk '{ print "  " $5 " bytes  " $9 }'
