#!/usr/bin/env bash
# Shared pieces of the end-to-end tests: a private X server, a plant simulator on a segment of
# its own, a program folder in a temporary directory, bounded waits, window and pixel probes.
# Source it, then call e2e_init "$1" with the bin folder (konsivo.bin, libsh.so, konsivo-plant).
#
# Every wait polls with a deadline; everything started here is ended by its process id when the
# script exits.

set -euo pipefail

E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_PIDS=()

# The simulator's times and the image tools' figures have a decimal point whatever the locale the
# tests run in (a comma-decimal one such as de_DE.UTF-8 makes awk read 12.350 as 12): the tests'
# awk reads and prints numbers in the C locale, in the scripts and in the shells they start. The
# program under test keeps the locale it was given.
awk() { LC_ALL=C command awk "$@"; }
export -f awk

# e2e_decimal_separator: the separator the program writes reals with, as the C library's locale
# has it ("," or "."; any other is ".").
e2e_decimal_separator() {
  local sep
  sep=$(locale decimal_point 2>/dev/null) || sep=.
  [ "$sep" = , ] || sep=.
  printf '%s' "$sep"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${E2E_TMP:-}" ] && [ -f "${E2E_PROGRAM_DIR:-/nonexistent}/data/konsivo.log" ]; then
    echo "--- program log:" >&2
    tr -d '\r' < "$E2E_PROGRAM_DIR/data/konsivo.log" >&2 || true
  fi
  # What the program printed itself: an abort's report lands here, not in the log.
  if [ -s "${E2E_TMP:-/nonexistent}/program.out" ]; then
    echo "--- program output:" >&2
    cat "$E2E_TMP/program.out" >&2 || true
  fi
  exit 1
}

e2e_note() { echo "e2e: $*"; }

e2e_cleanup() {
  local p
  for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
    p=${E2E_PIDS[$i]}
    kill "$p" 2>/dev/null || true
  done
  for p in "${E2E_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "${E2E_TMP:-}" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
}

# e2e_init BIN_DIR: checks the tools, makes the temporary directory, sets the trap.
e2e_init() {
  E2E_BIN=$(cd "$1" && pwd)
  local t
  for t in Xvfb xdotool xwininfo import convert cc; do
    command -v "$t" >/dev/null || e2e_fail "$t is not installed"
  done
  for t in konsivo.bin libsh.so konsivo-plant; do
    [ -e "$E2E_BIN/$t" ] || e2e_fail "$E2E_BIN/$t has not been built"
  done
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
}

# e2e_wait SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; fails after SECONDS.
e2e_wait() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# e2e_start_x [WIDTHxHEIGHT] [--own]: an X server on a free display (-displayfd picks it); sets
# DISPLAY. With KONSIVO_E2E_DISPLAY set (:99, say) the test runs on that display instead, one
# started by whoever runs the test (to watch it, in Xephyr or a VNC viewer); it must be like the
# tests' own: WIDTHxHEIGHT, 24 bits deep, no window manager, and for one test at a time.
# --own: the test ends the server (e2e_stop_x), so it always starts one of its own.
e2e_start_x() {
  local screen=${1:-1280x800}
  if [ -n "${KONSIVO_E2E_DISPLAY:-}" ] && [ "${2:-}" != --own ]; then
    export DISPLAY=$KONSIVO_E2E_DISPLAY
    E2E_X_PID=
    e2e_wait 10 xwininfo -root || e2e_fail "the X server on $DISPLAY (KONSIVO_E2E_DISPLAY) does not answer"
    e2e_note "X server on $DISPLAY, from KONSIVO_E2E_DISPLAY"
    return 0
  fi
  local fifo=$E2E_TMP/displayfd
  mkfifo "$fifo"
  # -noreset: a server resets when its last client leaves and refuses new ones meanwhile, so a
  # program started right after another one has ended would find no display.
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$fifo" 2>"$E2E_TMP/xvfb.log" &
  E2E_PIDS+=($!)
  E2E_X_PID=$!
  local number
  read -r -t 10 number <"$fifo" || e2e_fail "Xvfb did not report its display"
  export DISPLAY=:$number
  e2e_wait 10 xwininfo -root || e2e_fail "the X server on $DISPLAY does not answer"
  e2e_note "X server on $DISPLAY"
}

# e2e_stop_x: ends the X server under whatever runs on it, as a logout or a crash would.
e2e_stop_x() {
  [ -n "$E2E_X_PID" ] || e2e_fail "e2e_stop_x: the X server is not this test's own (e2e_start_x --own)"
  kill -KILL "$E2E_X_PID" 2>/dev/null || true
  wait "$E2E_X_PID" 2>/dev/null || true
}

# e2e_start_openbox: Debian's openbox as the window manager of the X server, with its stock
# configuration; returns once it manages the screen.
e2e_start_openbox() {
  command -v openbox >/dev/null || e2e_fail "openbox is not installed"
  openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    e2e_fail "openbox did not take the screen"
}

# e2e_wait_window NAME: waits for the program's window titled NAME; its id in E2E_WINDOW.
e2e_wait_window() {
  e2e_wait 20 bash -c "[ -n \"\$(xdotool search --name '^$1\$' 2>/dev/null)\" ]" ||
    e2e_fail "no window titled $1"
  E2E_WINDOW=$(e2e_window "$1")
  e2e_wait 5 e2e_window_viewable "$E2E_WINDOW" || e2e_fail "the window $1 is not shown"
}

# e2e_start_plant [ARGS...]: the plant simulator on a segment of this test's own; sets
# LIBSH_SEGMENT.
e2e_start_plant() {
  export LIBSH_SEGMENT=/konsivo-e2e-$$-$RANDOM
  : >"$E2E_TMP/plant.log"
  e2e_serve_plant "$E2E_TMP/plant.log" "$@"
}

# e2e_serve_plant LOG [ARGS...]: a plant simulator on the LIBSH_SEGMENT already set, its output
# added to LOG; E2E_PLANT_PID. For tests that end the plant and start another on the same segment.
e2e_serve_plant() {
  local log=$1
  shift
  "$E2E_BIN/konsivo-plant" serve "$@" >>"$log" 2>&1 &
  E2E_PLANT_PID=$!
  E2E_PIDS+=($E2E_PLANT_PID)
  e2e_wait 10 "$E2E_BIN/konsivo-plant" list || e2e_fail "the plant simulator did not come up"
}

plant_set() { "$E2E_BIN/konsivo-plant" set "$1" "$2" >/dev/null; }
plant_get() { "$E2E_BIN/konsivo-plant" get "$1"; }

# e2e_program_folder [POSITION-LINES]: konsivo.bin, libsh.so and a konsivo.ini in a fresh folder
# (E2E_PROGRAM_DIR); the [Position] lines given go into the INI file as they are.
e2e_program_folder() {
  E2E_PROGRAM_DIR=$E2E_TMP/program
  mkdir -p "$E2E_PROGRAM_DIR/status"
  cp "$E2E_BIN/konsivo.bin" "$E2E_BIN/libsh.so" "$E2E_PROGRAM_DIR/"
  {
    printf '[General]\r\nStatusFilePath=%s\r\nSettingsPath=%s\r\n' \
      "$E2E_PROGRAM_DIR/status/konsivo.sta" "$E2E_PROGRAM_DIR/settings.ini"
    printf '[S_Consistency]\r\nS1=40\r\nS2=80\r\nTimeControl1=10\r\nTimeControl2=20\r\n'
    if [ $# -gt 0 ]; then printf '[Position]\r\n'; printf '%s\r\n' "$@"; fi
  } >"$E2E_PROGRAM_DIR/konsivo.ini"
  printf '[Consist]\r\nV1=Sand\r\nR1=0.35\r\n' >"$E2E_PROGRAM_DIR/settings.ini"
}

# e2e_run_program: starts konsivo.bin in its folder; E2E_PROGRAM_PID.
e2e_run_program() {
  (cd "$E2E_PROGRAM_DIR" && exec ./konsivo.bin) >"$E2E_TMP/program.out" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}

e2e_program_alive() { kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# e2e_wait_program_exit SECONDS: waits for the program to end; its exit code in E2E_EXIT_CODE.
e2e_wait_program_exit() {
  e2e_wait "$1" bash -c "! kill -0 $E2E_PROGRAM_PID" || e2e_fail "the program did not end"
  E2E_EXIT_CODE=0
  wait "$E2E_PROGRAM_PID" || E2E_EXIT_CODE=$?
}

# The log's messages, one a line, without count and time stamp.
e2e_log_messages() {
  tr -d '\r' <"$E2E_PROGRAM_DIR/data/konsivo.log" | sed -n '2,$p' | sed 's/^[^-]* - [^ ]* - //'
}

# e2e_window NAME: the id of the program's top-level window titled NAME exactly (mapped or not).
e2e_window() { xdotool search --name "^$1\$" 2>/dev/null | head -n1; }

# e2e_window_state ID: IsViewable or IsUnMapped.
e2e_window_state() { xwininfo -id "$1" | sed -n 's/^ *Map State: *//p'; }
e2e_window_viewable() { [ "$(e2e_window_state "$1")" = IsViewable ]; }
e2e_window_unmapped() { [ "$(e2e_window_state "$1")" = IsUnMapped ]; }

# e2e_window_geometry ID: "left top width height" of the window on the screen.
e2e_window_geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
    /^ *Width:/ {w = $2} /^ *Height:/ {h = $2}
    END {print x, y, w, h}'
}
e2e_window_at() { [ "$(e2e_window_geometry "$1" | cut -d' ' -f1,2)" = "$2 $3" ]; }

# e2e_holds MILLISECONDS COMMAND...: COMMAND keeps succeeding, checked every 50 ms, for that long.
e2e_holds() {
  local deadline=$(($(date +%s%3N) + $1))
  shift
  while [ "$(date +%s%3N)" -lt $deadline ]; do
    "$@" >/dev/null 2>&1 || return 1
    sleep 0.05
  done
  "$@" >/dev/null 2>&1
}

# e2e_frame_left_top ID: where the window manager's frame around the window begins (the window
# itself where there is no frame).
e2e_frame_left_top() {
  local x y extents
  read -r x y _ < <(e2e_window_geometry "$1")
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  IFS=, read -r left _ top _ <<<"$extents"
  echo "$((x - left)) $((y - top))"
}
e2e_frame_at() { [ "$(e2e_frame_left_top "$1")" = "$2 $3" ]; }

# e2e_screenshot FILE: the whole screen as PNG.
e2e_screenshot() { import -window root "$1"; }

# e2e_pixel FILE X Y: the pixel's colour as RRGGBB.
e2e_pixel() {
  convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n '2s/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p'
}

# e2e_crop FILE X Y W H OUT: a region of a screenshot.
e2e_crop() { convert "$1" -crop "$4x$5+$2+$3" +repage "$6"; }

# e2e_same_image A B: true when the two images have identical pixels.
e2e_same_image() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# e2e_close_window ID: the window manager's close request (WM_DELETE_WINDOW).
e2e_close_window() {
  if [ ! -x "$E2E_TMP/wm-delete" ]; then
    cc -O1 -o "$E2E_TMP/wm-delete" "$E2E_LIB_DIR/wm_delete.c" -lX11 || e2e_fail "cannot build wm-delete"
  fi
  "$E2E_TMP/wm-delete" "$1"
}
