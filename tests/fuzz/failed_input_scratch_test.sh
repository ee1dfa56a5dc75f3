#!/usr/bin/env bash
# An input that ends the fuzz target's process (a broken check aborts it, with no exit handlers)
# leaves no scratch directory behind: the replay driver removes the one its child made.
#   failed_input_scratch_test.sh REPLAY SEED
# The child reads SEED (so its scratch directory exists), then waits on a FIFO as its next input,
# where it is aborted as a failing input would abort it.
set -euo pipefail
replay=$1
seed=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-fuzz-scratch.XXXXXX")
driver=
trap '[ -z "$driver" ] || kill "$driver" 2>/dev/null || true; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; [ ! -s "$tmp/err" ] || sed 's/^/  replay: /' "$tmp/err" >&2; exit 1; }

mkdir "$tmp/base" "$tmp/in"
cp "$seed" "$tmp/in/a"
mkfifo "$tmp/in/b"
KONSIVO_FUZZ_DIR=$tmp/base "$replay" "$tmp/in/a" "$tmp/in/b" 2>"$tmp/err" &
driver=$!

# Bounded wait for the child: it has run the seed and made its directory.
child=
for _ in $(seq 200); do
  child=$(cat "/proc/$driver/task/$driver/children" 2>/dev/null | awk '{print $1}')
  if [ -n "$child" ] && grep -q "running $tmp/in/a" "$tmp/err" &&
    ls "$tmp/base" | grep -q "^konsivo-fuzz-$child-"; then
    break
  fi
  child=
  sleep 0.05
done
[ -n "$child" ] || fail "the target did not start on the seed with a scratch directory"

kill -ABRT "$child"
rc=0
wait "$driver" || rc=$?
driver=
[ "$rc" = 134 ] || fail "the driver ended with $rc, not 134 (128 + SIGABRT)"
left=$(ls -A "$tmp/base")
[ -z "$left" ] || fail "left behind in the scratch base: $left"
echo "fuzz: an aborted input left no scratch directory"
