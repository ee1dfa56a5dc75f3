#!/usr/bin/env bash
# Where the whole program's instructions go, in a real X window under Xvfb against konsivo-plant:
# the program runs under valgrind's callgrind with its counting off until it has settled, counts
# SECONDS of one load, and leaves the total and a per-function list in OUT_DIR. Instruction counts
# do not move with the machine's load, so two builds compare exactly where their CPU figures
# drown in the noise of a busy machine.
#
#   bash bench/callgrind_program.sh BIN_DIR LOAD [SECONDS] [OUT_DIR]
#
# LOAD: still | moving-dial | moving-graph (the program against tools/scenarios/still.scn or
# moving.scn, on the dial or the graph view), or floor-still | floor-moving (the bare Qt window of
# bench/floor/window.cpp). SECONDS defaults to 10; OUT_DIR to a new folder under /tmp. With
# CALLGRIND_X=1 the X server runs under callgrind as well and its instructions over the same
# window are counted (a sixth of the whole on the moving dial). CORES (default 0,1) pins
# everything as whole_program.sh does.
#
# Prints "program N" (and "xserver N") instructions; OUT_DIR/LOAD.txt is callgrind_annotate's
# inclusive list of the program's functions.
set -euo pipefail

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; }
case "${1:-}" in -h | --help) usage; exit 0 ;; esac
[ $# -ge 2 ] || { usage >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
load=$2
seconds=${3:-10}
out=${4:-$(mktemp -d "${TMPDIR:-/tmp}/konsivo-callgrind.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cores=${CORES:-0,1}
pin=(taskset -c "$cores")
case $load in
  still | moving-dial | moving-graph | floor-still | floor-moving) ;;
  *) echo "callgrind_program.sh: unknown load $load" >&2; exit 2 ;;
esac
for t in valgrind callgrind_control callgrind_annotate Xvfb xdotool xwininfo taskset; do
  command -v "$t" >/dev/null || { echo "callgrind_program.sh: $t is not installed" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-cg.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

grind=(valgrind --tool=callgrind --instr-atstart=no)
xgrind=()
[ -z "${CALLGRIND_X:-}" ] || xgrind=("${grind[@]}" "--callgrind-out-file=$tmp/xserver.cg")
mkfifo "$tmp/displayfd"
"${pin[@]}" "${xgrind[@]}" Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp \
  3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
XPID=$!
pids+=("$XPID")
read -r -t 60 display <"$tmp/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
export LIBSH_SEGMENT=/konsivo-callgrind-$$

if [[ $load == floor-* ]]; then
  "${pin[@]}" "${grind[@]}" "--callgrind-out-file=$tmp/program.cg" \
    "$bin/konsivo_floor_window" "${load#floor-}" >"$tmp/program.out" 2>&1 &
  PID=$!
  pids+=("$PID")
  name=Floor
else
  scenario=still
  [ "$load" = still ] || scenario=moving
  "${pin[@]}" "$bin/konsivo-plant" serve --scenario "$here/../tools/scenarios/$scenario.scn" \
    >"$tmp/plant.log" 2>&1 &
  pids+=("$!")
  for _ in $(seq 200); do "$bin/konsivo-plant" list >/dev/null 2>&1 && break; sleep 0.05; done
  prog=$tmp/program
  mkdir -p "$prog/status"
  cp "$bin/konsivo.bin" "$bin/libsh.so" "$prog/"
  printf '[General]\r\nStatusFilePath=%s\r\nSettingsPath=%s\r\n[S_Consistency]\r\nS1=40\r\nS4=90\r\nTimeControl1=2\r\nTimeControl2=4\r\n[Position]\r\nLeft=100\r\nTop=100\r\n' \
    "$prog/status/konsivo.sta" "$prog/settings.ini" >"$prog/konsivo.ini"
  printf '[Consist]\r\nV1=Sand\r\nR1=0.35\r\n' >"$prog/settings.ini"
  (cd "$prog" && exec "${pin[@]}" "${grind[@]}" "--callgrind-out-file=$tmp/program.cg" ./konsivo.bin) \
    >"$tmp/program.out" 2>&1 &
  PID=$!
  pids+=("$PID")
  name=Consistency
fi
win=
for _ in $(seq 600); do
  win=$(xdotool search --name "^$name\$" 2>/dev/null | head -n1 || true)
  [ -z "$win" ] || break
  sleep 0.1
done
[ -n "$win" ] || { echo "the window was not shown" >&2; cat "$tmp/program.out" >&2; exit 1; }
if [ "$load" = moving-graph ]; then
  sleep 3
  read -r left top < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  xdotool mousemove $((left + 170)) $((top + 188)) click 1 mousemove 0 0
  for _ in $(seq 100); do
    [ "$(xwininfo -id "$win" | awk '/Width:/ {print $NF}')" = 395 ] && break
    sleep 0.1
  done
fi
sleep 5  # past start-up, under valgrind
on() { callgrind_control -i "$1" "$PID" >/dev/null 2>&1; [ -z "${CALLGRIND_X:-}" ] || callgrind_control -i "$1" "$XPID" >/dev/null 2>&1; }
on on
sleep "$seconds"
on off
callgrind_control -d "$PID" >/dev/null 2>&1
[ -z "${CALLGRIND_X:-}" ] || callgrind_control -d "$XPID" >/dev/null 2>&1
sleep 1
# The dump made on request carries the counts since counting was switched on.
total() {
  local f
  f=$(ls -t "$1".* 2>/dev/null | head -n1)
  [ -n "$f" ] || f=$1
  awk '/^totals:/ {print $2; exit}' "$f"
  cp "$f" "$out/$2.cg"
}
echo "program $(total "$tmp/program.cg" "$load")"
callgrind_annotate --inclusive=yes --threshold=99 "$out/$load.cg" >"$out/$load.txt" 2>/dev/null || true
if [ -n "${CALLGRIND_X:-}" ]; then
  echo "xserver $(total "$tmp/xserver.cg" "$load-xserver")"
fi
echo "profile: $out/$load.txt"
