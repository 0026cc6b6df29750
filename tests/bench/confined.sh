#!/usr/bin/env bash
# Nothing a scenario says makes the bench load or write a file outside its private folder: a
# scenario that names a forwarding plug-in is refused, and one run through a forwarder under
# another name (--plugin) cannot steer it out of the private folder, as the bench asks forwarders
# to keep to their own folder (HostConfinesPlugins). A library planted elsewhere writes a mark when
# it is loaded; a file of the user's must keep its contents.
# Usage: confined.sh BIN SUFFIX WORK [--wine WINE]
set -euo pipefail
bin=$1 suffix=$2 work=$3
wine=""
[ "${4:-}" = --wine ] && wine=$5

# Paths as the program under test sees them: Unix paths reach a Windows program through drive Z:.
native() { if [ -n "$wine" ]; then echo "Z:$1"; else echo "$1"; fi; }
bench=("$bin/bench")
[ -z "$wine" ] || bench=("$wine" "$bin/bench.exe")

rm -rf "$work"
mkdir -p "$work/mine" "$work/elsewhere"
cp "$bin/bench_planted$suffix" "$work/elsewhere/planted$suffix"
cp "$bin/Recorder$suffix" "$work/mine/Rec$suffix"  # a forwarder under another name
echo precious >"$work/victim.txt"
export BENCH_PLANTED_MARK
BENCH_PLANTED_MARK=$(native "$work/planted-was-loaded")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# scenario NAME PLUGIN-LINE RECORDER-INI-LINES...: a scenario of one second that hands the
# forwarder the INI lines.
scenario() {
  local name=$1 plugin=$2
  shift 2
  { echo "plugin $plugin"; echo "ini [Recorder]"; for line in "$@"; do echo "ini $line"; done; echo "end 1"; } \
    >"$work/$name.scn"
}
# run NAME EXPECTED-STATUS TEXT ARGS...: the bench's status and a text of its output.
run() {
  local name=$1 expected=$2 text=$3
  shift 3
  local status=0 out
  out=$(timeout 120 "${bench[@]}" --check "$@" 2>&1) || status=$?
  if [ "$status" -ne "$expected" ] || ! grep -qF -- "$text" <<<"$out"; then
    fail "$name: expected status $expected and '$text', got $status:"
    echo "$out"
  fi
  [ ! -e "$work/planted-was-loaded" ] || fail "$name: the planted library was loaded"
  rm -f "$work/planted-was-loaded"
  [ "$(cat "$work/victim.txt")" = precious ] || fail "$name: the user's file was overwritten"
  echo precious >"$work/victim.txt"
}

planted=$(native "$work/elsewhere/planted$suffix")
victim=$(native "$work/victim.txt")
plugin=$(native "$bin/Vesk$suffix")

scenario named Recorder "Plugin=$planted" "Recording=$victim"
run "a scenario that names the recorder" 2 "add --record FILE" "$(native "$work/named.scn")"
scenario lower recorder "Plugin=$planted"
run "a scenario that names it in other letters" 2 "add --record FILE" "$(native "$work/lower.scn")"
run "the recorder with --plugin" 2 "is a forwarding plug-in" "$(native "$work/named.scn")" \
  --plugin "$(native "$bin/Recorder$suffix")"

# Under another name the forwarder runs, confined to the private folder.
renamed=$(native "$work/mine/Rec$suffix")
scenario planted Vesk "Plugin=$planted"
run "a planted library by its full path" 0 "0 expectation(s) met" "$(native "$work/planted.scn")" --plugin "$renamed"
scenario up Vesk "Plugin=../../../../../../..$work/elsewhere/planted$suffix"
run "a planted library up and out" 0 "0 expectation(s) met" "$(native "$work/up.scn")" --plugin "$renamed"
scenario recording Vesk "Plugin=$plugin" "Recording=$victim"
run "a recording over a file of the user's" 0 "0 expectation(s) met" "$(native "$work/recording.scn")" \
  --plugin "$renamed"
if [ -z "$wine" ]; then
  # Standard input a pipe that never ends: a forwarder that opened it would wait for ever.
  mkfifo "$work/never"
  exec 3<>"$work/never"
  scenario stdin Vesk "Plugin=/dev/stdin"
  run "standard input as the plug-in" 0 "0 expectation(s) met" "$work/stdin.scn" --plugin "$renamed" <&3
  exec 3>&-
fi

[ "$failures" -eq 0 ] || exit 1
echo "ok: nothing outside the private folder was loaded or written"
