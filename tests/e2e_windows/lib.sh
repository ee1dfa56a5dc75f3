#!/usr/bin/env bash
# Shared pieces of the Windows edition's end-to-end tests, on top of the Linux ones' (../e2e/lib.sh):
# the programs run under Wine in a real X window of a private Xvfb, driven with xdotool. The Wine
# prefix is each test's own (so that tests running side by side do not share a wine server), made
# once beside the build's programs and reused; its wine server is ended when the script exits.
#
# Source it, then call e2e_wine_init "$1" with the bin folder (konsivo.exe, libsh.dll,
# konsivo-plant.exe).

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-prefix.sh"

e2e_wine_cleanup() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  e2e_cleanup
}

e2e_wine_init() {
  E2E_BIN=$(cd "$1" && pwd)
  local t
  for t in Xvfb xdotool xwininfo import convert wine wineserver; do
    command -v "$t" >/dev/null || e2e_fail "$t is not installed"
  done
  for t in konsivo.exe libsh.dll konsivo-plant.exe; do
    [ -e "$E2E_BIN/$t" ] || e2e_fail "$E2E_BIN/$t has not been built"
  done
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-e2e-wine.XXXXXX")
  trap e2e_wine_cleanup EXIT
  export WINEPREFIX=${KONSIVO_E2E_WINEPREFIX:-$E2E_BIN/../wine-e2e-$(basename "$0" .sh)}
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wine_prefix_ready
  # A prefix made meanwhile by another test run is complete once its system.reg is there.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    DISPLAY= wineboot -i >/dev/null 2>&1 || true
    DISPLAY= wineserver -w 2>/dev/null || true
  fi
}

# e2e_wine_program_folder [POSITION-LINES]: konsivo.exe, libsh.dll, konsivo-plant.exe and a
# konsivo.ini in a fresh folder (E2E_PROGRAM_DIR); the [Position] lines go into the INI file.
e2e_wine_program_folder() {
  E2E_PROGRAM_DIR=$E2E_TMP/program
  mkdir -p "$E2E_PROGRAM_DIR/status"
  cp "$E2E_BIN/konsivo.exe" "$E2E_BIN/libsh.dll" "$E2E_BIN/konsivo-plant.exe" "$E2E_PROGRAM_DIR/"
  {
    # Relative to the working directory, the program folder.
    printf '[General]\r\nStatusFilePath=status\\konsivo.sta\r\nSettingsPath=settings.ini\r\n'
    printf '[S_Consistency]\r\nS1=40\r\nS2=80\r\nTimeControl1=10\r\nTimeControl2=20\r\n'
    if [ $# -gt 0 ]; then printf '[Position]\r\n'; printf '%s\r\n' "$@"; fi
  } >"$E2E_PROGRAM_DIR/konsivo.ini"
  printf '[Consist]\r\nV1=Sand\r\nR1=0.35\r\n' >"$E2E_PROGRAM_DIR/settings.ini"
}

# e2e_wine_short_run: the program folder's INI takes its time marks at 3 s and 6 s of a run (its end
# at 9 s), and run.scn in the folder plays one run of class 2 that lasts long enough for all three.
e2e_wine_short_run() {
  sed -i "s/^TimeControl1=10\r\$/TimeControl1=3\r/; s/^TimeControl2=20\r\$/TimeControl2=6\r/" \
    "$E2E_PROGRAM_DIR/konsivo.ini"
  cat >"$E2E_PROGRAM_DIR/run.scn" <<'SCN'
at 0 mixer on
at 0 consistency 25
at 6 degree 2
at 6 ramp 25 70 8
at 15 degree 128
at 17 degree 0
SCN
}

# e2e_wine_plant [ARGS...]: konsivo-plant.exe serve in the program folder, its output in
# plant.log; E2E_PLANT_PID.
e2e_wine_plant() {
  : >"$E2E_TMP/plant.log"
  (cd "$E2E_PROGRAM_DIR" && exec wine konsivo-plant.exe serve "$@") >>"$E2E_TMP/plant.log" 2>&1 &
  E2E_PLANT_PID=$!
  E2E_PIDS+=($E2E_PLANT_PID)
  e2e_wait 60 grep -q 'serving' "$E2E_TMP/plant.log" || e2e_fail "the plant did not come up: $(cat "$E2E_TMP/plant.log")"
}

# e2e_wine_plant_text VARIABLE: the first text the plant was given for a mark variable, from its
# log (e2e_wine_plant); empty while it has been given none.
e2e_wine_plant_text() {
  tr -d '\r' <"$E2E_TMP/plant.log" | awk -v n="$1" '$2 == n && $3 != "\"\"" {print $3; exit}'
}

# e2e_wine_program: konsivo.exe in its folder; E2E_PROGRAM_PID.
e2e_wine_program() {
  (cd "$E2E_PROGRAM_DIR" && exec wine konsivo.exe) >"$E2E_TMP/program.out" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}

# e2e_wine_status: the status file's code.
e2e_wine_status() { tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | sed -n 's/^Status=//p'; }

# e2e_click WINDOW X Y: a left click at client pixel (X, Y) of the window.
e2e_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
