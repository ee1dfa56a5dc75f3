#!/usr/bin/env bash
# The settings panel in the real program under a private X server: the Level button opens it, a
# click on a correction row's right arrow writes the new factor to the settings file, a track bar
# moved with the keyboard redraws the graph with its line, Save writes the main INI file, and the
# next start places the bars from it.
#
# usage: settings_test.sh BIN_DIR

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "${1:?usage: settings_test.sh BIN_DIR}"
e2e_start_x
e2e_start_plant
plant_set GI_Mixer1_on 1
e2e_program_folder "Left=100" "Top=100"

WIN=
WX=0
WY=0

# Starts the program and waits for its window in the dial view at Left 100, Top 100.
start_program() {
  e2e_run_program
  e2e_wait 20 bash -c "xdotool search --name '^Consistency\$'" || e2e_fail "no window"
  WIN=$(e2e_window Consistency)
  e2e_wait 10 e2e_window_viewable "$WIN" || e2e_fail "the window is not shown"
  read -r WX WY _ _ <<<"$(e2e_window_geometry "$WIN")"
}

window_width() { e2e_window_geometry "$WIN" | cut -d' ' -f3; }
width_is() { [ "$(window_width)" = "$1" ]; }

# click X Y: a left click at client pixel (X, Y), the pointer left there so that the keyboard
# goes to the window.
click() { xdotool mousemove $((WX + $1)) $((WY + $2)) click 1; }

# The graph view, then the panel: the Graph button and the Level button.
open_panel() {
  click 170 188
  e2e_wait 10 width_is 395 || e2e_fail "Graph did not widen the window to 395 (it is $(window_width))"
  click 364 188
  e2e_wait 10 bash -c "[ \$(xwininfo -id $WIN | sed -n 's/^ *Width: *//p') -gt 700 ]" ||
    e2e_fail "Level did not open the panel (width $(window_width))"
  PANEL_WIDTH=$(window_width)
  # The panel's width follows the form's line height H: 595 + 2H + 5 + 100 + 5, plus 10.
  LINE=$(((PANEL_WIDTH - 715) / 2))
  e2e_note "panel open, $PANEL_WIDTH wide, line height $LINE"
}

# Red pixels in client column X between rows 0 and 164 of the screen now.
red_in_column() {
  local shot=$E2E_TMP/shot.png
  e2e_screenshot "$shot"
  convert "$shot" -crop "1x165+$((WX + $1))+$WY" +repage txt:- | grep -ci '#FF0000' || true
}
red_line_at() { [ "$(red_in_column "$1")" -gt 30 ]; }
no_red_line_at() { [ "$(red_in_column "$1")" -eq 0 ]; }

# TrackBar6's line for position P: graph x = 4P, image pixel 15 + 4P, Image1 at client x 2.
time_line_x() { echo $((2 + 15 + 4 * $1)); }

# From the Level button, Tab reaches TrackBar2, 3, 4, 5 and then TrackBar6.
focus_trackbar6() { xdotool key Tab Tab Tab Tab Tab; }

setting() { tr -d '\r' <"$E2E_PROGRAM_DIR/settings.ini" | sed -n "s/^$1=//p"; }
main_ini() { tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini" | sed -n "s/^$1=//p"; }
setting_is() { [ "$(setting "$1")" = "$2" ]; }

# A sanitizer's report on the program's output fails the test even when the program went on.
no_sanitizer_report() {
  ! grep -qE 'runtime error|AddressSanitizer' "$E2E_TMP/program.out" ||
    e2e_fail "sanitizer report: $(grep -m3 -E 'runtime error|AddressSanitizer' "$E2E_TMP/program.out")"
}

# --- first run ---------------------------------------------------------------------------------
start_program
open_panel

# Row 1 (R1=0.35 in the settings file): its up-down at (595, 39), 2H wide, the right arrow in its
# right half.
click $((595 + 2 * LINE - 4)) $((40 + LINE / 2))
# Written with the locale's decimal separator (0,36 under de_DE.UTF-8).
r1=0$(e2e_decimal_separator)36
e2e_wait 10 setting_is R1 "$r1" || e2e_fail "R1 is \"$(setting R1)\" after a click on row 1's right arrow"
for r in 2 3 4 5 6 7 8; do
  [ "$(setting R$r)" = 0 ] || e2e_fail "R$r is \"$(setting R$r)\", not 0"
done
[ "$(setting V1)" = Sand ] || e2e_fail "the name V1 changed"
e2e_note "row 1 stepped to $r1 and all eight factors written"

focus_trackbar6
xdotool key Right
e2e_wait 10 red_line_at "$(time_line_x 11)" || e2e_fail "no red line for TrackBar6 at 11 seconds"
no_red_line_at "$(time_line_x 10)" || e2e_fail "the line of 10 seconds is still drawn"
e2e_note "TrackBar6 moved to 11 with the keyboard, the graph shows its line"

# Save: the window narrows and the main INI file holds the bars.
click 364 188
e2e_wait 10 width_is 395 || e2e_fail "Save did not narrow the window"
e2e_wait 10 bash -c "tr -d '\r' <'$E2E_PROGRAM_DIR/konsivo.ini' | grep -qx 'TimeControl1=11'" ||
  e2e_fail "TimeControl1 was not saved"
for kv in S1=40 S2=80 S3=0 S4=0 S5=0 TimeControl1=11 TimeControl2=20; do
  [ "$(main_ini "${kv%%=*}")" = "${kv#*=}" ] || e2e_fail "saved ${kv%%=*} is \"$(main_ini "${kv%%=*}")\", not ${kv#*=}"
done
e2e_note "Save wrote the seven keys"

e2e_close_window "$WIN"
e2e_wait_program_exit 20
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "the program ended with $E2E_EXIT_CODE, not 0"
no_sanitizer_report

# --- second run: the bars start where they were saved ---------------------------------------------
start_program
open_panel
[ "$(setting R1)" = "$r1" ] || e2e_fail "the settings file changed at start"
focus_trackbar6
xdotool key Right
e2e_wait 10 red_line_at "$(time_line_x 12)" ||
  e2e_fail "TrackBar6 did not start at the saved 11 seconds (no line at 12)"
e2e_note "the next start placed TrackBar6 at the saved 11 seconds"

e2e_close_window "$WIN"
e2e_wait_program_exit 20
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "the second run ended with $E2E_EXIT_CODE, not 0"
no_sanitizer_report
echo "PASS settings"
