#!/usr/bin/env bash
# wine_prefix_ready (scripts/wine-prefix.sh) on prefixes whose "wineserver" record names the wine
# server's folder in each way it can be found: the record is kept only where it names a folder of
# this user's own, so that a prefix made by another user (root's test run, then the tree handed to
# an ordinary user) or under another TMPDIR gets a new folder instead of Wine's "not owned by you".
#
#   bash tests/scripts/wine_prefix_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: wine_prefix_test.sh SOURCE_DIR}" && pwd)
source "$source_dir/scripts/wine-prefix.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-wine-prefix.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# A folder that belongs to someone else: as root one handed to nobody, else one of root's.
mkdir -p "$work/tmp" "$work/other-tmp"
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/tmp/wine-others"
  chown 65534:65534 "$work/tmp/wine-others"
  others_tmp=$work/tmp others=wine-others
else
  others_tmp=/ others=usr
fi
mkdir "$work/tmp/wine-mine" "$work/other-tmp/wine-elsewhere"
ln -s "$work/tmp/wine-mine" "$work/tmp/wine-link"

# case NAME TMPDIR RECORD EXPECTED: EXPECTED is "kept", "dropped" or "none" (no record at all).
case_() {
  local name=$1 tmp=$2 record=$3 expected=$4 prefix got
  prefix=$work/prefix-$name
  mkdir -p "$prefix"
  if [ "$expected" != none ]; then
    printf '%s' "$record" >"$prefix/wineserver"
    chmod 400 "$prefix/wineserver"
  fi
  (export TMPDIR=$tmp WINEPREFIX=$prefix; wine_prefix_ready) || {
    echo "FAIL $name: wine_prefix_ready failed"; failures=$((failures + 1)); return; }
  if [ ! -e "$prefix/wineserver" ]; then
    got=dropped
  elif [ "$(cat "$prefix/wineserver"; echo .)" = "$record." ]; then
    got=kept
  else
    got=changed
  fi
  [ "$expected" = none ] && [ "$got" = dropped ] && got=none
  if [ "$got" = "$expected" ]; then
    echo "ok   $name: $got"
  else
    echo "FAIL $name: the record was $got, expected $expected"
    failures=$((failures + 1))
  fi
}

case_ no-record "$work/tmp" "" none
case_ own-folder "$work/tmp" wine-mine kept
case_ own-folder-absolute "$work/tmp" "$work/tmp/wine-mine" kept
case_ another-users-folder "$others_tmp" "$others" dropped
case_ missing-folder "$work/tmp" wine-gone dropped
case_ made-under-another-tmpdir "$work/tmp" wine-elsewhere dropped
case_ symlink-to-own-folder "$work/tmp" wine-link dropped
case_ empty-record "$work/tmp" "" dropped
# Wine itself writes no newline; one written by hand is read the same.
case_ newline-at-end "$work/tmp" $'wine-mine\n' kept
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
