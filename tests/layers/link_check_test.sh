#!/usr/bin/env bash
# The link check of cmake/KonsivoModule.cmake on a project of three folders, low, mid and top, bottom
# up: a call into a folder that is named links; one into a folder below that is not named fails
# the build with the symbol it lacks; a folder that names one above it fails at configure time.
#
#   bash tests/layers/link_check_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: link_check_test.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# project DIR MID_LINKS TOP_LINKS TOP_CALL
project() {
  local dir=$1
  mkdir -p "$dir/low" "$dir/mid" "$dir/top"
  cat >"$dir/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(LinkCheck CXX)
include($source_dir/cmake/KonsivoModule.cmake)
set(KONSIVO_RANK_low 0)
set(KONSIVO_RANK_mid 1)
set(KONSIVO_RANK_top 2)
add_subdirectory(low)
add_subdirectory(mid)
add_subdirectory(top)
EOF
  echo 'konsivo_module(konsivo_low)' >"$dir/low/CMakeLists.txt"
  echo 'int lowValue() { return 1; }' >"$dir/low/low.cpp"
  echo "konsivo_module(konsivo_mid $2)" >"$dir/mid/CMakeLists.txt"
  echo 'int lowValue(); int midValue() { return lowValue() + 1; }' >"$dir/mid/mid.cpp"
  echo "konsivo_module(konsivo_top $3)" >"$dir/top/CMakeLists.txt"
  echo "int lowValue(); int midValue(); int topValue() { return $4; }" >"$dir/top/top.cpp"
}

fail() { echo "link check: $*" >&2; exit 1; }

# expect NAME ok|link|configure MID_LINKS TOP_LINKS TOP_CALL
expect() {
  local name=$1 want=$2 dir=$work/$1
  project "$dir" "$3" "$4" "$5"
  if ! cmake -S "$dir" -B "$dir/build" "${generator[@]}" >"$dir/configure.log" 2>&1; then
    [ "$want" = configure ] || { cat "$dir/configure.log" >&2; fail "$name: configure failed"; }
    grep -q "names konsivo_top (top/), which is not below it" "$dir/configure.log" ||
      { cat "$dir/configure.log" >&2; fail "$name: configure failed for another reason"; }
    return
  fi
  [ "$want" != configure ] || fail "$name: a folder naming one above it was configured"
  if cmake --build "$dir/build" >"$dir/build.log" 2>&1; then
    [ "$want" = ok ] || fail "$name: a call into a folder not named linked"
  else
    [ "$want" = link ] || { cat "$dir/build.log" >&2; fail "$name: the build failed"; }
    grep -q "undefined reference to .lowValue()" "$dir/build.log" ||
      { cat "$dir/build.log" >&2; fail "$name: the build failed for another reason"; }
  fi
}

expect named ok konsivo_low konsivo_mid "midValue()"
expect not_named link konsivo_low konsivo_mid "lowValue()"
expect both_named ok konsivo_low "konsivo_mid konsivo_low" "lowValue() + midValue()"
expect names_above configure "konsivo_low konsivo_top" konsivo_mid "midValue()"
echo "link check: a call into a folder not named fails to link, one named links"
