#!/usr/bin/env bash
# Builds what the Windows edition links and Debian ships only for Linux from Debian's own source
# packages (apt-get source, the same suite as the installed system): SQLite, libpng, FreeType,
# OpenSSL, libmosquitto and GoogleTest, static, for i686-w64-mingw32. zlib is Debian's MinGW
# package as it is.
#
# Everything goes into a cache outside the checkout, KONSIVO_WINDOWS_CACHE (default
# /var/cache/konsivo-windows when writable, else ${XDG_CACHE_HOME:-~/.cache}/konsivo-windows):
#   src/<package>/    the unpacked source package
#   prefix/           include/, lib/ of every library
#   done/<package>    the source version a library in prefix/ was built from
# A second run rebuilds only a library whose Debian source version changed. Prints the prefix on
# the last line of its output.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/windows-setup.sh

if [ -n "${KONSIVO_WINDOWS_CACHE:-}" ]; then
  cache=$KONSIVO_WINDOWS_CACHE
elif mkdir -p /var/cache/konsivo-windows 2>/dev/null && [ -w /var/cache/konsivo-windows ]; then
  cache=/var/cache/konsivo-windows
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/konsivo-windows
fi
jobs=${KONSIVO_JOBS:-$(nproc)}
triple=i686-w64-mingw32
prefix=$cache/prefix
mkdir -p "$cache/src" "$cache/done" "$prefix/include" "$prefix/lib"
export CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-gcc-ar-posix RANLIB=$triple-gcc-ranlib-posix
toolchain=$root/cmake/mingw-i686.cmake
log_dir=$cache/logs
mkdir -p "$log_dir"

# apt-get source needs a deb-src line for the suites the system installs from.
ensure_deb_src() {
  if apt-get source --print-uris -qq sqlite3 >/dev/null 2>&1; then
    return
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "windows-deps: no deb-src line for the installed suites, and adding one needs root" >&2
    exit 1
  fi
  echo "windows-deps: adding deb-src lines for the installed suites"
  local out=/etc/apt/sources.list.d/konsivo-deb-src.sources
  : >"$out.new"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$out" ] || continue
    # Debian's own entries only, each as it stands with its type made deb-src.
    grep -qE '^URIs:.*debian' "$f" || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >>"$out.new"
    echo >>"$out.new"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb [^#]*debian' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' \
      >/etc/apt/sources.list.d/konsivo-deb-src.list || true
  fi
  if [ -s "$out.new" ]; then mv "$out.new" "$out"; else rm -f "$out.new"; fi
  apt-get update -qq
}

# The version apt-get source would fetch of a source package.
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# Unpacks the source package into src/<package>/ (once per version) and prints its directory.
unpack() {
  local pkg=$1 version=$2 dir=$cache/src/$1
  if [ ! -f "$dir/.version" ] || [ "$(cat "$dir/.version")" != "$version" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq "$pkg=$version" >"$log_dir/$pkg-source.log" 2>&1) || {
      echo "windows-deps: apt-get source $pkg=$version failed:" >&2
      tail -20 "$log_dir/$pkg-source.log" >&2
      exit 1
    }
    echo "$version" >"$dir/.version"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Runs build_<name> unless the cache holds that version already.
build() {
  local pkg=$1 fn=$2 version
  version=$(source_version "$pkg")
  if [ -z "$version" ]; then
    echo "windows-deps: apt-cache knows no source package $pkg" >&2
    exit 1
  fi
  if [ -f "$cache/done/$pkg" ] && [ "$(cat "$cache/done/$pkg")" = "$version" ]; then
    return
  fi
  local src start=$SECONDS
  src=$(unpack "$pkg" "$version")
  echo "windows-deps: building $pkg $version"
  local rc
  set +e
  (
    set -e
    cd "$src"
    "$fn" "$src"
  ) >"$log_dir/$pkg.log" 2>&1
  rc=$?
  set -e
  if [ $rc -ne 0 ]; then
    echo "windows-deps: building $pkg failed; the end of $log_dir/$pkg.log:" >&2
    tail -40 "$log_dir/$pkg.log" | cut -c1-300 >&2
    exit 1
  fi
  echo "$version" >"$cache/done/$pkg"
  echo "windows-deps: $pkg done in $((SECONDS - start)) s"
}

cmake_build() {
  local src=$1
  shift
  rm -rf "$src/build-mingw"
  cmake -S "$src" -B "$src/build-mingw" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DKONSIVO_WINDOWS_DEPS="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$src/build-mingw" -j "$jobs"
  cmake --install "$src/build-mingw"
}

# SQLite: the amalgamation, which the source tree's own build makes with the build machine's
# compiler and tclsh (it is the same C file for every target), compiled as one static library.
build_sqlite3() {
  rm -rf build-amalgamation && mkdir build-amalgamation && cd build-amalgamation
  CC=gcc ../configure --disable-tcl --disable-readline >/dev/null
  make -j "$jobs" sqlite3.c sqlite3.h
  $CC -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -c sqlite3.c -o sqlite3.o
  rm -f "$prefix/lib/libsqlite3.a"
  $AR rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$prefix/include/"
}

build_libpng() {
  cmake_build "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT=/usr/$triple -DSKIP_INSTALL_EXECUTABLES=ON
}

build_freetype() {
  cmake_build "$1" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT=/usr/$triple
}

# OpenSSL: the libraries only (no programs, tests or manuals), static. Its build is made in the
# source tree: what an earlier configuration left there goes first, or make would take objects
# built for that one (assembler routines the libraries then lack).
build_openssl() {
  make distclean >/dev/null 2>&1 || true
  find . -name '*.obj' -delete
  rm -f libcrypto.a libssl.a
  ./Configure mingw no-shared no-asm no-tests no-legacy no-module \
    --cross-compile-prefix= --prefix="$prefix" --libdir=lib \
    CC="$CC" AR="$AR" RANLIB="$RANLIB" RC=$triple-windres
  make -j "$jobs" build_libs
  make install_dev
}

# libmosquitto: the static client library alone. The publisher runs its own network loop, so the
# library's threading (which its build would take from a pthreads-win32 folder) is left out.
build_mosquitto() {
  local src=$1
  rm -rf build-mingw
  cmake -S "$src" -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_BUILD_TYPE=Release -DKONSIVO_WINDOWS_DEPS="$prefix" \
    -DWITH_STATIC_LIBRARIES=ON -DWITH_PIC=OFF -DWITH_BROKER=OFF -DWITH_APPS=OFF \
    -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF -DWITH_CJSON=OFF -DWITH_TLS=ON \
    -DWITH_THREADING=OFF -DWITH_SRV=OFF -DWITH_LIB_CPP=OFF -DOPENSSL_ROOT_DIR="$prefix" \
    -DOPENSSL_USE_STATIC_LIBS=ON
  cmake --build build-mingw -j "$jobs" --target libmosquitto_static
  cp include/mosquitto.h include/mqtt_protocol.h "$prefix/include/"
  cp build-mingw/lib/libmosquitto_static.a "$prefix/lib/libmosquitto.a"
}

build_googletest() {
  cmake_build "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# One run at a time on a cache: several checkouts on one machine share it.
exec 8>"$cache/.lock"
flock 8
ensure_deb_src
total=$SECONDS
build sqlite3 build_sqlite3
build libpng1.6 build_libpng
build freetype build_freetype
build googletest build_googletest
build openssl build_openssl
build mosquitto build_mosquitto
echo "windows-deps: dependencies ready in $((SECONDS - total)) s"
echo "$prefix"
