#!/usr/bin/env bash
# Runs the libFuzzer targets for a bounded time each.
#
#   fuzz/run.sh [--seconds N] [--bin DIR] [--work DIR] [--jobs J] [TARGET...]
#
# TARGET is ini or segment (default: both). --bin is the folder with fuzz_ini and fuzz_segment
# (default: build-fuzz/bin beside this script's folder); --work holds the growing corpora and any
# findings (default: the bin folder's parent, fuzz-work/). The seeds in fuzz/corpus are read,
# never written. Exit code 0 when no target found anything, 1 otherwise.
#
# Each target ends with one line of figures: the runs and runs a second of the whole run (all
# jobs together), and the coverage of the corpus it leaves, measured by replaying that corpus
# once in a single process. The fuzzer's own "cov:" is not used: with --jobs above 1 (libFuzzer's
# fork mode) it counts otherwise, and is not comparable with a single job's.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
seconds=60
bin=$here/../build-fuzz/bin
work=
jobs=1
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    ini|segment) targets+=("$1"); shift ;;
    *) echo "run.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(ini segment)
bin=$(cd "$bin" && pwd)
work=${work:-$bin/../fuzz-work}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The INI target's files go to a folder of this run's own (on /dev/shm when it can: every write
# ends in fsync); libFuzzer does not always run exit handlers, so the script removes it, and any
# segment a fuzz process that is gone left behind.
if [ -z "${KONSIVO_FUZZ_DIR:-}" ]; then
  scratch_base=/dev/shm
  [ -w "$scratch_base" ] || scratch_base=${TMPDIR:-/tmp}
  export KONSIVO_FUZZ_DIR=$(mktemp -d "$scratch_base/konsivo-fuzz-run.XXXXXX")
  trap 'rm -rf "$KONSIVO_FUZZ_DIR"' EXIT
fi
remove_stale_segments() {
  local f pid
  for f in /dev/shm/konsivo-fuzz-[0-9]*; do
    [ -f "$f" ] || continue
    pid=${f##*/konsivo-fuzz-}
    kill -0 "$pid" 2>/dev/null || rm -f "$f"
  done
}

declare -A max_len=([ini]=4096 [segment]=8192)
status=0
for t in "${targets[@]}"; do
  exe=$bin/fuzz_$t
  [ -x "$exe" ] || { echo "run.sh: $exe has not been built (cmake --build build-fuzz --target fuzz_$t)" >&2; exit 2; }
  corpus=$work/corpus-$t
  artifacts=$work/findings-$t/
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$t for ${seconds} s (corpus $corpus, findings $artifacts)"
  args=(-max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$artifacts" -print_final_stats=1)
  [ -f "$here/$t.dict" ] && args+=(-dict="$here/$t.dict")
  [ "$jobs" -gt 1 ] && args+=(-fork="$jobs")
  if ! "$exe" "${args[@]}" "$corpus" "$here/corpus/$t" 2>"$work/fuzz_$t.log"; then
    status=1
    echo "!! fuzz_$t found something; see $work/fuzz_$t.log and $artifacts" >&2
    grep -E "^(==[0-9]+==ERROR|fuzz check failed|SUMMARY)" -A3 "$work/fuzz_$t.log" >&2 || true
  fi
  remove_stale_segments
  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/fuzz_$t.log" || tail -n 3 "$work/fuzz_$t.log"
  # A single job prints its total in the final statistics; fork mode only in its last status line.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz_$t.log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$work/fuzz_$t.log" | tail -n 1)
  "$exe" -runs=0 -max_len="${max_len[$t]}" -timeout=10 "$corpus" "$here/corpus/$t" \
    2>"$work/fuzz_${t}_corpus.log" || true
  remove_stale_segments
  coverage=$(grep -Eo "INITED cov: [0-9]+ ft: [0-9]+ corp: [0-9]+" "$work/fuzz_${t}_corpus.log" | tail -n 1)
  echo "fuzz_$t: ${runs:-?} runs in $seconds s ($(( ${runs:-0} / seconds ))/s, $jobs job(s));" \
    "corpus replayed in one process: ${coverage#INITED }"
done
exit $status
