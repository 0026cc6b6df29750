#!/usr/bin/env bash
# Tries the release archives as a user would. Checks the sums, unpacks each archive into a fresh
# folder and checks: exactly the files a user needs and nothing else; every DLL of the right
# architecture with the sixteen exports and system imports only (check_library_tables.sh); a
# version resource in every DLL and exe; no folder of the build machine in any binary; the x64
# bench.exe run under Wine against every bundled scenario, the x86 one where this machine runs
# 32-bit Windows programs; the Linux bench run against every bundled scenario.
# The libraries are those of the build's list (generated/libraries.txt in a build folder of the
# release's source, cmake/plugin.cmake); for each plug-in its INI file too.
# Usage: check_release.sh DIST BUILD [BUILD_ROOT]   (BUILD: a build folder of the released source;
#          BUILD_ROOT: a folder whose name must not appear in the binaries; default: this repository)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/lib.sh"
dist=$(cd "$1" && pwd)
build=$2
build_root=${3:-$(cd "$here/.." && pwd)}
export LC_ALL=C
ats_wine_environment "${WINEPREFIX:-$build_root/build/release/wineprefix}"
wine64=$ats_wine64
mapfile -t libraries < <(ats_libraries "$build")
mapfile -t plugins < <(ats_libraries "$build" plugin)
[ ${#libraries[@]} -gt 0 ] || { echo "no libraries in the list of $build"; exit 2; }

failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

zip=$(ls "$dist"/*-windows.zip)
tgz=$(ls "$dist"/*-linux-x86_64.tar.gz)
base=$(basename "$zip" -windows.zip)
version=${base##*-}
echo "== checking $base (version $version)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) && echo "ok   SHA256SUMS" || fail "SHA256SUMS does not match"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/windows" "$work/linux"
python3 -m zipfile -e "$zip" "$work/windows"
tar -xzf "$tgz" -C "$work/linux"

# The exact contents: what a user needs, nothing else.
scenarios=$(cd "$here/../scenarios" && ls *.scn | sed 's|^|scenarios/|')
pages="README.html
docs/bench-for-authors.html
docs/chain.html
docs/platforms.html
docs/quinsora.html
docs/recorder.html
docs/scenarios.html
docs/tavrel.html
docs/vesk.html"
want_windows=$( { echo "$pages"; echo "$scenarios"; echo LICENSE.txt; echo CHANGELOG.txt
  for arch in x86 x64; do
    printf "$arch/%s.dll\n" "${libraries[@]}"
    printf "$arch/%s.ini\n" "${plugins[@]}"
    echo "$arch/bench.exe"
  done; } | sort)
want_linux=$( { echo "$pages"; echo "$scenarios"; echo LICENSE; echo CHANGELOG.md
  printf "%s.so\n" "${libraries[@]}"; echo bench; } | sort)
win=$work/windows/$base
lin=$work/linux/$base-linux-x86_64
[ -d "$win" ] || fail "the zip has no top folder $base"
[ -d "$lin" ] || fail "the tar.gz has no top folder $base-linux-x86_64"
have_windows=$(cd "$win" && find . -type f | sed 's|^\./||' | sort)
have_linux=$(cd "$lin" && find . -type f | sed 's|^\./||' | sort)
if [ "$have_windows" = "$want_windows" ]; then echo "ok   zip: $(wc -l <<<"$have_windows") files, the expected ones"
else fail "zip contents differ from the expected list:"; diff <(echo "$want_windows") <(echo "$have_windows") || true; fi
if [ "$have_linux" = "$want_linux" ]; then echo "ok   tar.gz: $(wc -l <<<"$have_linux") files, the expected ones"
else fail "tar.gz contents differ from the expected list:"; diff <(echo "$want_linux") <(echo "$have_linux") || true; fi

# The libraries' tables and the version resources. The forwarding plug-ins have the same sixteen
# entry points and the same import rules as the plug-ins.
bash "$here/check_library_tables.sh" win32 i686-w64-mingw32-objdump "$win/x86" "${libraries[@]}" || fail "x86 DLL tables"
bash "$here/check_library_tables.sh" win64 x86_64-w64-mingw32-objdump "$win/x64" "${libraries[@]}" || fail "x64 DLL tables"
bash "$here/check_library_tables.sh" linux nm "$lin" "${libraries[@]}" || fail "Linux library tables"
python3 "$here/check_version_resource.py" "$version" "$win"/x86/*.dll "$win"/x86/bench.exe "$win"/x64/*.dll \
  "$win"/x64/bench.exe || fail "version resources"
readelf -h "$lin/bench" | grep -q 'Machine:.*X86-64' || fail "bench is not an x86-64 Linux program"
[ -x "$lin/bench" ] || fail "bench is not executable"

# No folder of the build machine in a shipped binary.
for binary in "$win"/x86/*.dll "$win"/x86/*.exe "$win"/x64/*.dll "$win"/x64/*.exe "$lin"/*.so "$lin"/bench; do
  if grep -q -a -F "$build_root" "$binary"; then fail "${binary#$work/} holds the build folder $build_root"; fi
done
[ $failures -eq 0 ] && echo "ok   no build folder in any binary"

# The INI files as the plug-ins made them; both architectures ship the same, each with a section.
# (What the known plug-ins' files must hold is spot-checked below.)
for ini in "${plugins[@]}"; do
  cmp -s "$win/x86/$ini.ini" "$win/x64/$ini.ini" || fail "x86/$ini.ini and x64/$ini.ini differ"
  grep -q '^\[' "$win/x64/$ini.ini" || fail "$ini.ini has no section"
done
[ ! -e "$win/x64/Tavrel.ini" ] || grep -q '^\[Key\]' "$win/x64/Tavrel.ini" || fail "Tavrel.ini has no [Key] section"
[ ! -e "$win/x64/Quinsora.ini" ] || grep -q '^UpDateTime=400' "$win/x64/Quinsora.ini" || fail "Quinsora.ini has no UpDateTime=400"
[ ! -e "$win/x64/Vesk.ini" ] || grep -q '^\[LOCK\]' "$win/x64/Vesk.ini" || fail "Vesk.ini has no [LOCK] section"

# The documents work offline: every link between them leads to a file in the archive.
while read -r page; do
  while read -r link; do
    case $link in http*|mailto:*|"") continue ;; esac
    [ -e "$(dirname "$page")/$link" ] || fail "${page#$work/}: link to $link leads nowhere"
  done < <(grep -o 'href="[^"#]*' "$page" | sed 's/^href="//')
done < <(find "$win" "$lin" -name '*.html')
[ $failures -eq 0 ] && echo "ok   the HTML documents link only to files in the archive"

# run_scenarios LABEL FOLDER PREFIX COMMAND...: every bundled scenario run from FOLDER, as a user
# would, its path starting with PREFIX.
run_scenarios() {
  local label=$1 folder=$2 prefix=$3
  shift 3
  local bad=0
  for scenario in $scenarios; do
    if ! (cd "$folder" && "$@" --check "$prefix$scenario" >"$work/run.log" 2>&1); then
      fail "$label: ${scenario##*/}"; sed 's/^/    /' "$work/run.log" | head -20; bad=1
    fi
  done
  [ $bad -eq 0 ] && echo "ok   $label: $(wc -w <<<"$scenarios") bundled scenarios pass"
  return 0
}
run_scenarios "x64 bench.exe under Wine" "$win/x64" ../ "$wine64" bench.exe
# A 32-bit Windows program runs here only where Wine has its 32-bit side (the x86 lane sets it up).
wine32=""
for candidate in "${ATS_WINE32:-}" "$(command -v wine 2>/dev/null || true)" /usr/lib/wine/wine; do
  [ -n "$candidate" ] && [ -x "$candidate" ] && [ "$candidate" != "$wine64" ] || continue
  if (cd "$win/x86" && timeout 120 "$candidate" bench.exe --help 2>&1 | grep -q '^usage: bench'); then wine32=$candidate; break; fi
done
if [ -n "$wine32" ]; then
  run_scenarios "x86 bench.exe under $wine32" "$win/x86" ../ "$wine32" bench.exe
else
  echo "SKIP x86 bench.exe: this machine cannot run 32-bit Windows programs (no 32-bit Wine); its DLLs were checked statically above"
fi
run_scenarios "Linux bench" "$lin" "" ./bench

[ $failures -eq 0 ] || { echo "$failures release check(s) failed"; exit 1; }
echo "== release check passed"
