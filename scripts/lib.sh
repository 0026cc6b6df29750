# The lines that the scripts of scripts/ and tests/ share; sourced, never run:
#   . "$(dirname "$0")/lib.sh"   (from scripts/)   . "$(dirname "$0")/../scripts/lib.sh"   (from tests/)
# It only defines what follows; it sets no shell option and changes no folder.

# How many jobs a build runs at once: one per core.
ats_jobs() { nproc 2>/dev/null || echo 2; }

# Runs scripts/install-deps.sh for the lanes given. Everything installed but no way to run 32-bit
# Windows programs here (its status 2, the reason printed) sets ats_x86=false; any other failure
# ends the script with that status.
ats_x86=true
ats_install_deps() {
  local status=0
  "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" "$@" || status=$?
  [ $status -eq 0 ] || [ $status -eq 2 ] || exit $status
  [ $status -eq 0 ] || ats_x86=false
}

# Says so when the working tree has changes that the commit being built or tested lacks.
# Usage: ats_note_uncommitted "are not in the release; it is built from" COMMIT
ats_note_uncommitted() {
  [ -z "$(git status --porcelain --untracked-files=no)" ] || echo "== note: uncommitted changes $1 commit ${2:0:12}"
}

# The names of the libraries a build makes, from its generated/libraries.txt ("NAME KIND FOLDER" a
# line, cmake/plugin.cmake), all of them or those of one kind (plugin, forwarder).
# Usage: ats_libraries BUILD_DIR [KIND]
ats_libraries() {
  local list=$1/generated/libraries.txt name kind folder
  [ -f "$list" ] || { echo "no list of libraries: $list (configure the build first)" >&2; return 1; }
  while read -r name kind folder; do
    if [ -z "${2:-}" ] || [ "$kind" = "$2" ]; then echo "$name"; fi
  done <"$list"
}

# ---- Wine -------------------------------------------------------------------------------------------
# The services no test and no release step needs (the desktop, device and plug-and-play services,
# menu entries, .NET and the HTML engine), switched off, which also halves the time a prefix takes to
# make. tests/CMakeLists.txt reads this line for the tests' environment: keep it one line, in this
# form.
ats_wine_dll_overrides="mscoree,mshtml,explorer.exe,plugplay.exe,winedevice.exe,winemenubuilder.exe=d"

ats_wine64=/usr/lib/wine/wine64
[ -x "$ats_wine64" ] || ats_wine64=$(command -v wine64 || echo wine64)
ats_wineserver=/usr/lib/wine/wineserver
[ -x "$ats_wineserver" ] || ats_wineserver=$(command -v wineserver || echo wineserver)

# Wine headless and quiet, in the prefix given (made on first use), a 64-bit one whose syswow64 half
# serves the 32-bit programs. Usage: ats_wine_environment PREFIX
ats_wine_environment() {
  unset DISPLAY WAYLAND_DISPLAY
  export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES=$ats_wine_dll_overrides WINEPREFIX=$1
}

# Starts a Wine server for $WINEPREFIX that stays until ats_stop_wine_server, so that no program
# connects to a server that is shutting down. The server outlives the caller and gets no handle of
# its output (ctest reads a test's output until every holder has closed it). One that already runs
# for the prefix is fine.
ats_start_wine_server() {
  mkdir -p "$WINEPREFIX"
  local status=0
  "$ats_wineserver" -p </dev/null >/dev/null 2>&1 || status=$?
  [ $status -eq 0 ] || [ $status -eq 2 ]  # 2: one already runs for this prefix
}

ats_stop_wine_server() { "$ats_wineserver" -k 2>/dev/null || true; }
