#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers (GCC), builds it once more
# with Clang with warnings as errors (so that what lands is code both compilers accept), then runs
# every test against the sanitizer build; then builds the Windows edition and runs its tests under
# Wine (scripts/windows.sh --test). KONSIVO_NO_WINDOWS=1 leaves the Windows part out of a quick
# local run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${KONSIVO_TEST_BUILD:-build-test}
clang_build=${KONSIVO_CLANG_BUILD:-build-clang}
jobs=${KONSIVO_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKONSIVO_SANITIZE=ON -DKONSIVO_WERROR=ON -DKONSIVO_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

# KONSIVO_NO_CLANG=1 leaves the second build out (a quick local run).
if [ -z "${KONSIVO_NO_CLANG:-}" ]; then
  echo "test: the same tree built with Clang, warnings as errors"
  # Nothing of it runs, so it is not optimized: Clang's warnings come from its front end, and
  # optimizing doubled the time of this build.
  CC=clang CXX=clang++ cmake -S . -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" \
    -DKONSIVO_WERROR=ON -DKONSIVO_BENCH=ON >/dev/null
  if ! cmake --build "$clang_build" -j "$jobs" >"$clang_build/build.log" 2>&1; then
    grep -E 'error|warning' "$clang_build/build.log" >&2 || tail -50 "$clang_build/build.log" >&2
    exit 1
  fi
fi

# Qt and fontconfig keep caches alive to the end of the process; leak reports from them are noise.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The run's own closing line counts ctest's results: "N passed, N failed, N skipped" (a case that
# skips itself says why in its output), the Windows edition's tests under Wine added to them.
# Any failure, or a ctest that fails without one, fails the command.
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$build/ctest.log" || status=$?
# Counts a ctest log's results as "passed failed skipped".
count_results() {
  awk '
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
      if ($0 ~ /\*\*\*Skipped|\*\*\*Not Run \(Disabled\)/) s++
      else if ($0 ~ / Passed +[0-9.]+ sec/) p++
      else f++
    }
    END {print p + 0, f + 0, s + 0}' "$1"
}
read -r passed failed skipped < <(count_results "$build/ctest.log")
if [ "$failed" -gt 0 ] && [ "$status" -eq 0 ]; then
  status=1
fi

if [ -z "${KONSIVO_NO_WINDOWS:-}" ]; then
  echo "test: the Windows edition, its tests under Wine"
  windows_log=$build/windows-test.log
  windows_status=0
  bash scripts/windows.sh --test 2>&1 | tee "$windows_log" || windows_status=$?
  read -r wp wf ws < <(count_results "$windows_log")
  passed=$((passed + wp)) failed=$((failed + wf)) skipped=$((skipped + ws))
  # A Windows part that fails outside its tests (deps, build) counts as one failure.
  if [ "$windows_status" -ne 0 ]; then
    status=1
    [ "$wf" -gt 0 ] || failed=$((failed + 1))
  fi
fi
echo "$passed passed, $failed failed, $skipped skipped"
exit $status
