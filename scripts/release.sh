#!/usr/bin/env bash
# Makes the release from the committed HEAD: release builds of the plug-ins and the bench for
# 32-bit Windows, 64-bit Windows and Linux, packed as
#   build/release/dist/notchwork-<version>-windows.zip
#   build/release/dist/notchwork-<version>-linux-x86_64.tar.gz
#   build/release/dist/SHA256SUMS
# and then tried as a user would (tests/check_release.sh). The builds run in a clean export of the
# commit, without ccache, with every time stamp taken from the commit's time, so that the same
# commit gives the same bytes anywhere.
#
# Usage: scripts/release.sh            one release build, checked
#        scripts/release.sh --verify   two release builds, in two different folders one after the
#                                      other, whose archives must be byte-identical
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
repo=$PWD

verify=0
case "${1:-}" in
  "") ;;
  --verify) verify=1 ;;
  *) echo "usage: scripts/release.sh [--verify]" >&2; exit 2 ;;
esac

# Where 32-bit programs cannot run here, the release check skips the x86 bench and says so.
ats_install_deps release

commit=$(git rev-parse HEAD)
ats_note_uncommitted "are not in the release; it is built from" "$commit"
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export LC_ALL=C TZ=UTC
# The release builds bypass ccache, so that nothing of an earlier build can reach their bytes.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
ats_wine_environment "$repo/build/release/wineprefix"
jobs=$(ats_jobs)
# The Debian interpreter, where the Debian Markdown package lives.
python=$([ -x /usr/bin/python3 ] && echo /usr/bin/python3 || command -v python3)
name=notchwork

# build_release WORK DIST: exports the commit into WORK/src, builds it there and packs into DIST.
build_release() {
  local work=$1 dist=$2
  rm -rf "$work" "$dist"
  mkdir -p "$work/src" "$dist"
  git archive --format=tar "$commit" | tar -x -C "$work/src"
  local src=$work/src
  local version
  version=$(sed -n 's/^project([a-z_]* VERSION \([0-9.]*\) .*/\1/p' "$src/CMakeLists.txt")
  [ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

  # The libraries are the build's list of them (cmake/plugin.cmake), the same in every build.
  local libraries=() plugins=() preset
  for preset in release-linux release-win32 release-win64; do
    echo "== $preset: configure and build"
    (cd "$src" && cmake --preset "$preset" >/dev/null)
    mapfile -t libraries < <(ats_libraries "$src/build/$preset")
    [ ${#libraries[@]} -gt 0 ] || { echo "$preset: no libraries in the build's list" >&2; exit 1; }
    local targets=("${libraries[@]}" bench)
    [ "$preset" = release-win64 ] && targets+=(ini_writer)
    (cd "$src" && cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}" >/dev/null)
  done
  mapfile -t plugins < <(ats_libraries "$src/build/release-win64" plugin)
  local linux=$src/build/release-linux/bin win32=$src/build/release-win32/bin win64=$src/build/release-win64/bin

  echo "== INI files: made by the plug-ins themselves, in a fresh folder under Wine"
  local inis=$work/inis plugin
  mkdir -p "$inis"
  cp "$win64/ini_writer.exe" "$inis/"
  for plugin in "${plugins[@]}"; do
    cp "$win64/$plugin.dll" "$inis/"
    (cd "$inis" && "$ats_wine64" ini_writer.exe ini "Z:$inis/$plugin.dll") 2>/dev/null
    [ -s "$inis/$plugin.ini" ] || { echo "no $plugin.ini was made" >&2; exit 1; }
  done

  echo "== user documentation"
  local docs=$work/docs
  mkdir -p "$docs/docs"
  local links=(install.md=../README.html tavrel.md=tavrel.html quinsora.md=quinsora.html vesk.md=vesk.html
    platforms.md=platforms.html scenarios.md=scenarios.html recorder.md=recorder.html chain.md=chain.html
    bench-for-authors.md=bench-for-authors.html)
  "$python" "$src/scripts/pack_release.py" html "$docs/README.html" "$src/docs/install.md" \
    "$(head -1 "$src/docs/install.md" | sed 's/^# //')" \
    install.md=README.html tavrel.md=docs/tavrel.html quinsora.md=docs/quinsora.html vesk.md=docs/vesk.html \
    platforms.md=docs/platforms.html scenarios.md=docs/scenarios.html recorder.md=docs/recorder.html \
    chain.md=docs/chain.html \
    bench-for-authors.md=docs/bench-for-authors.html ../CHANGELOG.md=CHANGELOG.txt
  for page in tavrel quinsora vesk platforms scenarios recorder chain bench-for-authors; do
    "$python" "$src/scripts/pack_release.py" html "$docs/docs/$page.html" "$src/docs/$page.md" \
      "$(head -1 "$src/docs/$page.md" | sed 's/^# //')" "${links[@]}"
  done

  echo "== packing"
  local windows=$work/stage-windows/$name-$version
  mkdir -p "$windows/x86" "$windows/x64" "$windows/scenarios"
  for arch in x86 x64; do
    local bin=$win32
    [ $arch = x64 ] && bin=$win64
    local library
    for library in "${libraries[@]}"; do cp "$bin/$library.dll" "$windows/$arch/"; done
    for plugin in "${plugins[@]}"; do cp "$inis/$plugin.ini" "$windows/$arch/"; done
    cp "$bin/bench.exe" "$windows/$arch/"
  done
  cp "$src"/scenarios/*.scn "$windows/scenarios/"
  cp -r "$docs/README.html" "$docs/docs" "$windows/"
  cp "$src/LICENSE" "$windows/LICENSE.txt"
  cp "$src/CHANGELOG.md" "$windows/CHANGELOG.txt"

  local linuxstage=$work/stage-linux/$name-$version-linux-x86_64
  mkdir -p "$linuxstage/scenarios"
  for library in "${libraries[@]}"; do cp "$linux/$library.so" "$linuxstage/"; done
  cp "$linux/bench" "$linuxstage/"
  cp "$src"/scenarios/*.scn "$linuxstage/scenarios/"
  cp -r "$docs/README.html" "$docs/docs" "$linuxstage/"
  cp "$src/LICENSE" "$src/CHANGELOG.md" "$linuxstage/"

  "$python" "$src/scripts/pack_release.py" zip "$windows" "$dist/$name-$version-windows.zip"
  "$python" "$src/scripts/pack_release.py" tar "$linuxstage" "$dist/$name-$version-linux-x86_64.tar.gz"
  (cd "$dist" && sha256sum "$name-$version-windows.zip" "$name-$version-linux-x86_64.tar.gz" >SHA256SUMS)
}

start=$(date +%s)
dist=$repo/build/release/dist
build_release "$repo/build/release/work" "$dist"
echo "== release built in $(( $(date +%s) - start )) s from commit ${commit:0:12}"
ls -l "$dist"

bash tests/check_release.sh "$dist" "$repo/build/release/work/src/build/release-linux" "$repo"

if [ $verify -eq 1 ]; then
  echo
  echo "== second build, in another folder, to show the same commit gives the same bytes"
  second=$repo/build/release/another-folder-for-the-second-build
  build_release "$second/work" "$second/dist"
  if cmp "$dist/SHA256SUMS" "$second/dist/SHA256SUMS" && for f in "$dist"/*; do cmp "$f" "$second/dist/${f##*/}" || exit 1; done; then
    echo "== reproducible: both builds gave byte-identical archives"
    cat "$dist/SHA256SUMS"
  else
    echo "FAILED: the two builds differ (compare $dist and $second/dist)"
    exit 1
  fi
fi
echo "== done in $(( $(date +%s) - start )) s: $dist"
