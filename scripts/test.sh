#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${KONSIVO_TEST_BUILD:-build-test}
jobs=${KONSIVO_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKONSIVO_SANITIZE=ON -DKONSIVO_WERROR=ON -DKONSIVO_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

# Qt and fontconfig keep caches alive to the end of the process; leak reports from them are noise.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
