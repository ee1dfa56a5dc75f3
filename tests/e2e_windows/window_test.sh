#!/usr/bin/env bash
# The Windows edition in a real X window under Wine, against konsivo-plant.exe serve playing a run
# of class 2: the window at its saved place with the form's sizes, Graph and Measure, a run whose
# three marks reach the plant, the Level panel with a track bar and an up-down step (the settings
# file written once per release), the C + O chord parking and returning the window, a second start
# refused, then the close (status 3 and 4, the place saved) and a logoff (WM_ENDSESSION) ending
# the same way. KONSIVO_E2E_SHOTS=FOLDER keeps screenshots of the dial and the graph there.
#
#   bash window_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_wine_init "${1:?usage: window_test.sh BIN_DIR}"
e2e_start_x 1280x800

left=140
top=60
e2e_wine_program_folder "Left=$left" "Top=$top"
e2e_wine_short_run
e2e_wine_plant --scenario run.scn
e2e_wine_program

window() { xdotool search --name "$1" 2>/dev/null | head -n1; }
has_window() { [ -n "$(window "$1")" ]; }
client_width() { xwininfo -id "$win" | sed -n 's/^ *Width: *//p'; }
width_is() { [ "$(client_width)" = "$1" ]; }
end_mark_arrived() { [ -n "$(e2e_wine_plant_text W_Consistency_T2)" ]; }
status_is() { [ "$(e2e_wine_status)" = "$1" ]; }
ended() { ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }
e2e_wait 60 has_window '^Consistency$' ||
  e2e_fail "no window titled Consistency: $(cat "$E2E_TMP/program.out")"
win=$(window '^Consistency$')
e2e_wait 10 e2e_window_viewable "$win" || e2e_fail "the window is not shown"

# --- The place and the sizes: Left, Top and the width are the outer frame's; the X window is the
# client area, 203 high, inside a frame as wide on the left as on the right.
read -r x y w h < <(e2e_window_geometry "$win")
border=$(((205 - w) / 2))
[ "$h" = 203 ] || e2e_fail "client area $w x $h, wanted 203 high"
[ $((205 - w)) -ge 0 ] && [ $(((205 - w) % 2)) = 0 ] || e2e_fail "the dial view's client is $w wide"
[ "$x" = $((left + border)) ] || e2e_fail "window at x $x, wanted $left and a $border-pixel frame"
[ "$y" -gt "$top" ] && [ "$y" -lt $((top + 40)) ] || e2e_fail "window at y $y, wanted below the title bar from $top"
e2e_note "dial view at $x,$y, $w x $h (frame $border)"

# --- Graph and Measure.
e2e_click "$win" 170 188
e2e_wait 5 width_is $((395 - 2 * border)) ||
  e2e_fail "Graph did not widen the window to 395"
e2e_note "graph view"

# --- The run: its three marks arrive at the plant.
e2e_wait 40 end_mark_arrived ||
  { cat "$E2E_TMP/plant.log" >&2; e2e_fail "the end mark never reached the plant"; }
for name in W_Consistency_T1 W_Consistency_T3 W_Consistency_T2; do
  text=$(e2e_wine_plant_text $name)
  [[ "$text" =~ ^[0-9]+°/[0-9]+s$ ]] || e2e_fail "$name reads $text"
done
[[ "$(e2e_wine_plant_text W_Consistency_T1)" == *"/3s" ]] || e2e_fail "mark 1 not at 3 s: $(e2e_wine_plant_text W_Consistency_T1)"
[[ "$(e2e_wine_plant_text W_Consistency_T3)" == *"/6s" ]] || e2e_fail "mark 2 not at 6 s: $(e2e_wine_plant_text W_Consistency_T3)"
e2e_note "marks $(e2e_wine_plant_text W_Consistency_T1) $(e2e_wine_plant_text W_Consistency_T3) $(e2e_wine_plant_text W_Consistency_T2)"
if [ -n "${KONSIVO_E2E_SHOTS:-}" ]; then
  mkdir -p "$KONSIVO_E2E_SHOTS"
  import -window "$win" "$KONSIVO_E2E_SHOTS/windows-graph.png"
fi

# --- A second start from the same folder is refused at once and touches nothing.
log_before=$(md5sum <"$E2E_PROGRAM_DIR/data/konsivo.log")
ini_before=$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")
set +e
(cd "$E2E_PROGRAM_DIR" && timeout 60 wine konsivo.exe) >"$E2E_TMP/second.out" 2>&1
second=$?
set -e
[ "$second" = 75 ] || e2e_fail "a second start ended with $second, wanted 75: $(cat "$E2E_TMP/second.out")"
[ "$(md5sum <"$E2E_PROGRAM_DIR/data/konsivo.log")" = "$log_before" ] || e2e_fail "the second start wrote to the log"
[ "$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")" = "$ini_before" ] || e2e_fail "the second start counted"
e2e_note "second start refused ($second)"

# --- The panel: a track bar's page step, then Save writes the main INI file; an up-down's step
# writes the settings file once, at the release. The rows are laid out by the height H of a line
# in the form's font as the system gives it (13 on Windows): the panel is 2H + 715 wide.
panel_open() { [ "$(client_width)" -gt 700 ]; }
e2e_click "$win" 363 188
e2e_wait 5 panel_open || e2e_fail "Level did not open the panel: width $(client_width)"
line=$((($(client_width) + 2 * border - 715) / 2))
[ "$line" -ge 11 ] && [ "$line" -le 16 ] || e2e_fail "a line of the form's font is $line pixels high"
# TrackBar6 (mark time 1, at 3): a click at the bar's right end pages it up by 10.
e2e_click "$win" 505 10
sleep 0.5
e2e_click "$win" 363 188
e2e_wait 5 grep -q $'^TimeControl1=13\r$' "$E2E_PROGRAM_DIR/konsivo.ini" ||
  e2e_fail "Save did not write TimeControl1=13: $(tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini")"
e2e_click "$win" 363 188
e2e_wait 5 panel_open || e2e_fail "Level did not open the panel again"
# Row 1's right arrow: the up-down at 595, 39, 2H x H.
e2e_click "$win" $((595 + line * 3 / 2)) $((39 + line / 2))
e2e_wait 5 grep -q $'^R1=0.36\r$' "$E2E_PROGRAM_DIR/settings.ini" ||
  e2e_fail "the up-down's release did not write R1=0.36: $(tr -d '\r' <"$E2E_PROGRAM_DIR/settings.ini")"
[ "$(grep -c '^R' "$E2E_PROGRAM_DIR/settings.ini")" = 8 ] || e2e_fail "not all eight factors written"
e2e_note "panel: TimeControl1=13 saved, R1=0.36 written"
e2e_click "$win" 363 188
e2e_click "$win" 28 188
e2e_wait 5 width_is "$w" ||
  e2e_fail "Measure did not go back to the dial"
if [ -n "${KONSIVO_E2E_SHOTS:-}" ]; then
  import -window "$win" "$KONSIVO_E2E_SHOTS/windows-dial.png"
fi

# --- The chord: C and O held while the window has the keyboard park it at 1024 and bring it back.
xdotool mousemove --window "$win" 100 60
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool keydown --window "$win" c keydown --window "$win" o
e2e_wait 5 e2e_window_at "$win" $((1024 + border)) "$y" || { xdotool keyup c keyup o; e2e_fail "the chord did not park the window"; }
e2e_wait 5 e2e_window_at "$win" "$x" "$y" || { xdotool keyup c keyup o; e2e_fail "the held chord did not bring the window back"; }
xdotool keyup --window "$win" o keyup --window "$win" c
e2e_note "chord parked and returned the window"

# --- The close: status 3, then 4, the place saved.
[ "$(e2e_wine_status)" = 2 ] || e2e_fail "status $(e2e_wine_status) while running"
(cd "$E2E_PROGRAM_DIR" && wine taskkill /im konsivo.exe) >/dev/null 2>&1 || true
e2e_wait 30 ended || e2e_fail "the program did not end on its close"
[ "$(e2e_wine_status)" = 4 ] || e2e_fail "status $(e2e_wine_status) after the close"
tr -d '\r' <"$E2E_PROGRAM_DIR/data/konsivo.log" | grep -q ' - Destroy$' || e2e_fail "no Destroy in the log"
grep -q $'^Left='"$left"$'\r$' "$E2E_PROGRAM_DIR/konsivo.ini" || e2e_fail "the place was not kept"
e2e_note "closed: status 4"

# --- A logoff: WM_QUERYENDSESSION and WM_ENDSESSION end it the same way.
e2e_wine_program
e2e_wait 60 has_window '^Consistency' || e2e_fail "no window at the second run"
e2e_wait 20 status_is 2 ||
  e2e_fail "the second run did not reach status 2"
: >"$E2E_PROGRAM_DIR/status/konsivo.sta"
DISPLAY=$DISPLAY wineboot --end-session >/dev/null 2>&1 || true
e2e_wait 30 status_is 4 ||
  e2e_fail "the logoff did not end the program with status 4 (status $(e2e_wine_status))"
tr -d '\r' <"$E2E_PROGRAM_DIR/data/konsivo.log" | tail -4 | grep -q ' - finalization$' || e2e_fail "no finalization at the logoff"
e2e_note "logoff: status 4"
