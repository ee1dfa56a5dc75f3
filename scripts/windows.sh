#!/usr/bin/env bash
# Builds the Windows edition (32-bit, MinGW-w64 with POSIX threads) and lays out its program folder
# in build-windows/dist/: konsivo.exe, libsh.dll (our stand-in for the plant's), konsivo-plant.exe,
# konsivo-runs.exe (without its report), the scenarios and the example INI files, and its
# installer build-windows/konsivo-<version>-setup.exe.
# Everything is linked statically, so no run-time DLL of the compiler needs to go beside them. Installs what it needs (scripts/windows-setup.sh) and builds the dependencies from
# Debian's source packages into their cache (scripts/windows-deps.sh) when they are not there.
#
#   bash scripts/windows.sh           build and lay out the program folder
#   bash scripts/windows.sh --test    the same, then the Windows tests under Wine
#
# KONSIVO_WINDOWS_BUILD (default build-windows) is the build tree; the Wine prefix the tests run
# in lies inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
run_tests=
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "windows: unknown argument $arg (see --help)" >&2; exit 2 ;;
  esac
done

build=${KONSIVO_WINDOWS_BUILD:-build-windows}
jobs=${KONSIVO_JOBS:-$(nproc)}
start=$SECONDS
bash scripts/windows-setup.sh
deps_log=$(mktemp)
if ! bash scripts/windows-deps.sh >"$deps_log" 2>&1; then
  cat "$deps_log" >&2
  rm -f "$deps_log"
  exit 1
fi
grep -v '^/' "$deps_log" || true
prefix=$(tail -1 "$deps_log")
rm -f "$deps_log"
echo "windows: dependencies ready after $((SECONDS - start)) s"

# A tree configured against another dependency prefix (root's cache, then an ordinary user's own)
# would keep the libraries it found there: it is configured afresh.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qxF "KONSIVO_WINDOWS_DEPS:PATH=$prefix" "$build/CMakeCache.txt"; then
  echo "windows: $build was configured against another dependency prefix; configuring it afresh"
  rm -f "$build/CMakeCache.txt"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DKONSIVO_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKONSIVO_WERROR=ON >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
  grep -E 'error|warning' "$build/build.log" >&2 || tail -50 "$build/build.log" >&2
  exit 1
fi
rm -rf "$build/dist"
cmake --install "$build" --prefix "$PWD/$build/dist" >/dev/null
echo "windows: built in $((SECONDS - start)) s; program folder $build/dist:"
(cd "$build/dist" && find . -type f | sort | sed 's|^\./|  |')
# The installer of that folder (cmake/WindowsInstaller.cmake).
if ! (cd "$build" && cpack) >"$build/cpack.log" 2>&1; then
  cat "$build/cpack.log" >&2
  exit 1
fi
echo "windows: installer $(ls "$build"/konsivo-*-setup.exe)"

if [ -n "$run_tests" ]; then
  # One Wine prefix for the build tree, one wine server for the whole run; no display is needed
  # for console programs, and Wine's own messages stay out of the test output.
  export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  source scripts/wine-prefix.sh
  wine_prefix_ready
  # The server first, kept until the end (a prefix whose server runs already keeps that one).
  wineserver -p 2>/dev/null || true
  wineboot -i >/dev/null 2>&1 || true
  # The face the Linux edition draws the Windows fonts with, where the Windows edition looks for
  # it first (a plant PC gets it in the program folder's fonts\ or the system's Fonts folder).
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  # Debian 12 has the faces in liberation2/, Debian 13 in liberation/.
  faces=(/usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf)
  [ -e "${faces[0]}" ] || faces=(/usr/share/fonts/truetype/liberation/LiberationSans-*.ttf)
  cp -u "${faces[@]}" "$WINEPREFIX/drive_c/windows/Fonts/"
  status=0
  (cd "$build" && ctest --output-on-failure -j "$jobs") || status=$?
  wineserver -k || true
  if [ "$status" -eq 0 ]; then
    echo "windows: built and tested in $((SECONDS - start)) s"
  else
    echo "windows: built, tests failed, in $((SECONDS - start)) s" >&2
  fi
  exit $status
fi
