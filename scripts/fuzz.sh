#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, building it first (preset "fuzz").
#   scripts/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION ...]
#   scripts/fuzz.sh soak SECONDS     the settings re-read soak under ThreadSanitizer (preset "tsan")
#   scripts/fuzz.sh list
# Targets: ini_text_fuzz, scenario_fuzz, and <folder>_entry_fuzz for every plug-in with a fuzz
# module (door_entry_fuzz, ...): the fuzz build's list, build/fuzz/tests/fuzz/targets.txt.
# New inputs are kept in build/fuzz/tests/fuzz/work/TARGET/corpus, a failing input beside it
# (crash-*, timeout-*, oom-*); replay one with build/fuzz/bin/TARGET FILE. To keep inputs in the
# seeds: build/fuzz/bin/TARGET -merge=1 tests/fuzz/corpus/TARGET build/fuzz/tests/fuzz/work/TARGET/corpus
# Extra options go to libFuzzer, e.g. -jobs=2 -workers=2 or -max_len=100000.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

if [ "${1:-}" = soak ] && [ $# -ge 2 ]; then
  seconds=$2
  case "$seconds" in ''|*[!0-9]*) echo "SECONDS must be a whole number, got '$seconds'" >&2; exit 2 ;; esac
  scripts/install-deps.sh native
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$(ats_jobs)" --target settings_race_test >/dev/null
  echo "== settings soak for 2 x $seconds s"
  ATS_SOAK_SECONDS=$seconds exec build/tsan/bin/settings_race_test --gtest_filter='SettingsSoak.*'
fi

# The targets and their seed folders, as the fuzz lane has them.
scripts/install-deps.sh native
cmake --preset fuzz >/dev/null
targets=()
declare -A seeds_of=()
while read -r name seeds; do
  targets+=("$name")
  seeds_of[$name]=$seeds
done <build/fuzz/tests/fuzz/targets.txt

if [ "${1:-}" = list ] || [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION ...]"
  echo "targets: ${targets[*]} (and soak)"
  [ "${1:-}" = list ]
  exit
fi
target=$1 seconds=$2
shift 2
case "$seconds" in ''|*[!0-9]*) echo "SECONDS must be a whole number, got '$seconds'" >&2; exit 2 ;; esac
[ -n "${seeds_of[$target]+set}" ] || { echo "unknown target '$target'; targets: ${targets[*]}" >&2; exit 2; }

cmake --build --preset fuzz -j "$(ats_jobs)" --target "$target" >/dev/null
read -r -a seeds <<<"${seeds_of[$target]}"
echo "== $target for $seconds s"
exec bash tests/fuzz/run_fuzz.sh "build/fuzz/bin/$target" "$seconds" "build/fuzz/tests/fuzz/work/$target" \
  "tests/fuzz/corpus/$target" "${seeds[@]}" -- "$@"
