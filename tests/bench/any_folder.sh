#!/usr/bin/env bash
# The bench in a folder whose name has letters outside any 8-bit code page (Greek and Japanese), as
# a vehicle author's folders often are: the program and the libraries beside it, a scenario, a folder
# of scenarios, the outputs and an INI file for `bench ini` all live under such names. Every path
# must reach its file: the scenario runs, the libraries beside the bench are found, the outputs are
# written where they are named, and the names are printed as they are.
# Usage: any_folder.sh BIN SUFFIX SCENARIOS WORK [--wine WINE]
set -euo pipefail
bin=$1 suffix=$2 scenarios=$3 work=$4
shift 4
wine=""
[ "${1:-}" = --wine ] && wine=$2

# Paths as the program under test sees them: Unix paths reach a Windows program through drive Z:.
native() { if [ -n "$wine" ]; then echo "Z:$1"; else echo "$1"; fi; }
program=bench
[ -n "$wine" ] && program=bench.exe

dir="$work/Οχήματα 車両"
rm -rf "$work"
mkdir -p "$dir/Σενάρια"
cp "$bin/$program" "$dir/"
for library in "$bin"/*"$suffix"; do cp "$library" "$dir/"; done
cp "$scenarios/quinsora-stepped-meters.scn" "$dir/Σενάρια/μετρητές.scn"
cp "$scenarios/tavrel-station-stop.scn" "$dir/Σενάρια/駅の停車.scn"
bench() { if [ -n "$wine" ]; then "$wine" "$dir/$program" "$@"; else "$dir/$program" "$@"; fi; }
fail() { echo "FAIL: $*"; exit 1; }

# One scenario with a CSV into a folder that does not exist yet.
out=$(bench --check --csv "$(native "$dir/Έξοδος/αποτέλεσμα.csv")" "$(native "$dir/Σενάρια/μετρητές.scn")" 2>&1) ||
  { echo "$out"; fail "the scenario in a Greek folder did not run"; }
echo "$out"
[ -s "$dir/Έξοδος/αποτέλεσμα.csv" ] || fail "no CSV at the Greek path"
grep -q "αποτέλεσμα.csv" <<<"$out" || fail "the CSV's name is not printed as it is"

# A folder of scenarios with a JUnit report.
out=$(bench --check --junit "$(native "$dir/Έξοδος/報告.xml")" "$(native "$dir/Σενάρια")" 2>&1) ||
  { echo "$out"; fail "the folder of scenarios did not pass"; }
echo "$out"
grep -q "駅の停車.scn" <<<"$out" || fail "the Japanese scenario's name is not printed as it is"
grep -q "2 passed" <<<"$out" || fail "not both scenarios passed"
[ -s "$dir/Έξοδος/報告.xml" ] || fail "no JUnit report at the Japanese path"

# bench ini on a settings file in that folder.
printf '[DATA]\r\nPanelSpeed=7\r\n' >"$dir/Quinsora.ini"
out=$(bench ini "$(native "$dir/Quinsora.ini")" 2>&1) || { echo "$out"; fail "bench ini did not read the file"; }
echo "$out"
grep -Eq "PanelSpeed.*7" <<<"$out" || fail "bench ini did not read PanelSpeed=7"
echo "ok   the bench runs, reads and writes under Greek and Japanese folder names"
