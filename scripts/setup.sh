#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, when any is missing.
# --fuzz adds what the libFuzzer builds need, --bench the profilers of bench/whole_program.sh and
# bench/callgrind_program.sh,
# --windows what the Windows edition's build and tests need (scripts/windows-setup.sh).
set -euo pipefail
if [ "${1:-}" = "--windows" ]; then
  exec bash "$(dirname "$0")/windows-setup.sh"
fi

packages=(
  g++ clang clang-format cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libx11-dev libxcb1-dev
  libfreetype-dev libfontconfig-dev libpng-dev fonts-liberation2 libsqlite3-dev libmosquitto-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils xdotool imagemagick desktop-file-utils openbox
  sqlite3 poppler-utils
  # The Debian package: cpack reads the binaries' dependencies with dpkg-shlibdeps and file;
  # the install test checks the package with lintian.
  dpkg-dev file lintian
  # The publisher's tests run a real broker, with TLS made by openssl; the end-to-end tests find
  # it a free port with python3.
  mosquitto mosquitto-clients openssl jq python3
  # konsivo-runs shows local times: its tests name Europe/Berlin.
  tzdata
  # konsivo-bridge reads the plant's controller over Modbus TCP through libmodbus; its tests
  # hold the registers in pymodbus's server (Debian's python3, not another one on the PATH),
  # whose Debian 12 release imports pyserial even for TCP.
  libmodbus-dev python3-pymodbus python3-serial
)
# libFuzzer builds (fuzz/README.md) need clang's run-time libraries as well.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(libclang-rt-14-dev)
fi
if [ "${1:-}" = "--bench" ]; then
  packages+=(linux-perf valgrind)
fi

source "$(dirname "$0")/install-missing.sh"
install_missing setup "${packages[@]}"
