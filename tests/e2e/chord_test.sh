#!/usr/bin/env bash
# The C + O chord on a bare X server, where the keyboard follows the pointer: the keys are pressed
# over the window and released after it has parked, when the pointer is over the root window and
# the releases go there. The window must stay parked, not jump back and forth once a second; a
# new chord over the parked window brings it home. The display then goes while the window is
# parked: the place is not saved.
#
#   bash chord_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: chord_test.sh BIN_DIR}"

e2e_start_x 1280x800 --own
e2e_start_plant
plant_set GI_Mixer1_on 1
e2e_program_folder Left=130 Top=90
e2e_run_program
e2e_wait_window Consistency
win=$E2E_WINDOW
e2e_window_at "$win" 130 90 || e2e_fail "the window opened at $(e2e_window_geometry "$win")"

release_all() { xdotool keyup o keyup c 2>/dev/null || true; }
# Over the window, where its keys go.
xdotool mousemove 200 150
xdotool keydown c keydown o
e2e_wait 3 e2e_window_at "$win" 1024 90 || { release_all; e2e_fail "the chord did not park the window"; }
# The pointer stays where the window was: the releases go to the root window.
xdotool keyup o keyup c
# Held, the chord would bring the window back within a second of parking it.
e2e_holds 2500 e2e_window_at "$win" 1024 90 ||
  e2e_fail "released over the root window, the window moved on to $(e2e_window_geometry "$win")"
e2e_screenshot "$E2E_TMP/parked.png"
e2e_note "released where the window was: it stays parked"

# A chord over the parked window brings it home, and it stays there once released.
xdotool mousemove 1100 150 keydown c keydown o
e2e_wait 3 e2e_window_at "$win" 130 90 || { release_all; e2e_fail "the chord did not bring the window home"; }
xdotool keyup o keyup c
e2e_holds 2500 e2e_window_at "$win" 130 90 || e2e_fail "home, the window moved on"
e2e_note "a new chord over the parked window brings it home"

# Parked again (pointer over the window), the display goes: the saved place stays as it was.
xdotool mousemove 200 150 keydown c keydown o
e2e_wait 3 e2e_window_at "$win" 1024 90 || { release_all; e2e_fail "the chord did not park the window again"; }
xdotool keyup o keyup c
e2e_stop_x
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 69 ] || e2e_fail "exit code $E2E_EXIT_CODE after the display went"
position=$(tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini" | sed -n '/^\[Position\]$/,/^\[/{/^Left=/p;/^Top=/p}' | tr '\n' ' ')
[ "$position" = "Left=130 Top=90 " ] || e2e_fail "the display went while parked and [Position] reads $position"
tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx 'Status=4' || e2e_fail "status is not 4"
e2e_note "the display went while parked: [Position] as it was, status 4"
echo "PASS"
