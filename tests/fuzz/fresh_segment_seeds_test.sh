#!/usr/bin/env bash
# Makes the segment seeds afresh from a real plant of the library as built, checks that they are
# all there, and runs the segment fuzz target over them once.
#   fresh_segment_seeds_test.sh SEED_MAKER REPLAY
set -euo pipefail
maker=$1
replay=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-fuzz-seeds.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$maker" "$tmp"
count=$(find "$tmp" -type f | wc -l)
# The real segment and at least nineteen copies of it, cut short or with one field broken.
[ "$count" -ge 20 ] || { echo "FAIL: expected at least 20 seeds, got $count" >&2; exit 1; }
[ -s "$tmp/plant_ten_variables" ] || { echo "FAIL: no real segment among the seeds" >&2; exit 1; }
"$replay" "$tmp"
