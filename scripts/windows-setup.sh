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

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "windows-setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "windows-setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
