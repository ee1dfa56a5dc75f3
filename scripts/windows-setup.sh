#!/usr/bin/env bash
# Installs the Debian packages the Windows edition's build and tests need, when any is missing:
# MinGW-w64 for i686 with POSIX threads, Debian's MinGW zlib, Wine (32-bit) to run the tests, and
# what building the other dependencies from Debian's source packages needs (scripts/windows-deps.sh),
# NSIS for the installer, and what the end-to-end tests under Wine drive their X window with.
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386 fonts-liberation2 nsis
  xvfb xauth x11-utils xdotool imagemagick
  cmake ninja-build make perl tcl dpkg-dev xz-utils
)

source "$(dirname "$0")/install-missing.sh"
# wine32 is an i386 package: install_missing adds that architecture when it is needed.
install_missing windows-setup "${packages[@]}"
