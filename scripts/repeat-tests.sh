#!/usr/bin/env bash
# Runs the test command several times in a row, each time from a fresh clone of the committed HEAD,
# beside a CPU load, and stops at the first failure: the check that the test command does not flake
# on a busy machine.
#   scripts/repeat-tests.sh [--runs N] [--load N] [PRESET ...]
#     --runs N   how many runs in a row (default 5)
#     --load N   how many busy processes run beside the tests, at normal priority (default 1, one of
#                two cores here; 0 for none)
#     PRESET     the lanes, as for scripts/test.sh (default: all)
# Each run builds from nothing in its own clone, so every run also makes its Wine prefixes anew. The
# logs stay in build/repeat/: run-N.log for each run, and summary with one line per run (status,
# seconds, load average at its end). A clone is removed once its run has passed; a failed run's
# clone is kept for a look, and named in the summary.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

runs=5 load=1 presets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs | --load)
      [ $# -ge 2 ] || { echo "$1 takes a number" >&2; exit 2; }
      if [ "$1" = --runs ]; then runs=$2; else load=$2; fi
      shift 2 ;;
    -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
for n in "$runs" "$load"; do
  case "$n" in '' | *[!0-9]*) echo "--runs and --load take a whole number, got '$n'" >&2; exit 2 ;; esac
done

repo=$PWD
commit=$(git rev-parse HEAD)
ats_note_uncommitted "are not tested; the runs test" "$commit"
logs=$repo/build/repeat
mkdir -p "$logs"
summary=$logs/summary
echo "commit $commit, ${presets[*]:-all lanes}, $load busy process(es) beside" >"$summary"

hogs=() clone=""
cleanup() {
  [ ${#hogs[@]} -eq 0 ] || kill "${hogs[@]}" 2>/dev/null || true
  hogs=()
}
trap cleanup EXIT
trap 'cleanup; echo "== interrupted; the current run'"'"'s clone is kept: $clone" >&2; exit 130' INT TERM
for ((i = 0; i < load; i++)); do
  (while :; do :; done) &
  hogs+=($!)
done

for ((run = 1; run <= runs; run++)); do
  clone=$(mktemp -d "${TMPDIR:-/tmp}/repeat-tests.XXXXXX")
  chmod 755 "$clone" # the unprivileged tests run as another user, who must reach the build folder
  git clone -q "$repo" "$clone"
  git -C "$clone" checkout -q "$commit"
  echo "== run $run of $runs in $clone (log: $logs/run-$run.log)"
  started=$(date +%s) status=0
  (cd "$clone" && CI=true scripts/test.sh "${presets[@]}") >"$logs/run-$run.log" 2>&1 </dev/null || status=$?
  lanes=$(grep -E '^== [a-z0-9]+: [0-9]+ s$' "$logs/run-$run.log" | sed 's/^== //' | paste -sd, -)
  echo "run $run: status $status, $(($(date +%s) - started)) s ($lanes), load average $(cut -d' ' -f1-3 /proc/loadavg)" |
    tee -a "$summary"
  if [ $status -ne 0 ]; then
    echo "run $run failed; its clone is kept: $clone" | tee -a "$summary"
    exit 1
  fi
  rm -rf "$clone"
done
echo "$runs runs in a row passed" | tee -a "$summary"
