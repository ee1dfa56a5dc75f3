#!/usr/bin/env bash
# The program under a real window manager (Debian's openbox, stock configuration): the saved
# place is where the frame begins and the outer width is the view's; the C + O chord parks the
# frame at x = 1024 and brings it home while the window has the keyboard; the window manager's
# close (Alt+F4) runs the window's end and finalization, saving the place it was dragged to.
#
#   bash window_manager_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: window_manager_test.sh BIN_DIR}"

e2e_start_x 1280x800
e2e_start_openbox
e2e_start_plant
plant_set GI_Mixer1_on 1
e2e_program_folder Left=130 Top=90
e2e_run_program
e2e_wait_window Consistency
win=$E2E_WINDOW

# The frame at the saved place, the outer width that of the dial view.
frame_width() {
  local extents
  extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r left right _ <<<"$extents"
  echo $((left + $(e2e_window_geometry "$win" | cut -d' ' -f3) + right))
}
framed() { xprop -id "$win" _NET_FRAME_EXTENTS | grep -q '= *[1-9]'; }
e2e_wait 5 framed || e2e_fail "openbox put no frame around the window"
e2e_wait 5 e2e_frame_at "$win" 130 90 || e2e_fail "the frame begins at $(e2e_frame_left_top "$win")"
[ "$(frame_width)" = 205 ] || e2e_fail "the outer width is $(frame_width), wanted 205"
e2e_screenshot "$E2E_TMP/framed.png"
e2e_note "the frame begins at the saved place 130,90 and is 205 wide"

# The chord goes to the window that has the keyboard, wherever the pointer is.
xdotool windowactivate --sync "$win"
xdotool mousemove 640 700
release_all() { xdotool keyup o keyup c 2>/dev/null || true; }
xdotool keydown c keydown o
e2e_wait 3 e2e_frame_at "$win" 1024 90 || { release_all; e2e_fail "the chord did not park the frame"; }
e2e_wait 3 e2e_frame_at "$win" 130 90 || { release_all; e2e_fail "the held chord did not bring it home"; }
e2e_wait 3 e2e_frame_at "$win" 1024 90 || { release_all; e2e_fail "the held chord did not park it again"; }
xdotool keyup o keyup c
e2e_holds 2500 e2e_frame_at "$win" 1024 90 || e2e_fail "released, the frame moved on"
xdotool keydown c keydown o
e2e_wait 3 e2e_frame_at "$win" 130 90 || { release_all; e2e_fail "a new chord did not bring it home"; }
xdotool keyup o keyup c
e2e_holds 1500 e2e_frame_at "$win" 130 90 || e2e_fail "home, the frame moved on"
e2e_note "C + O parks the frame at 1024 and brings it home"

# Dragged by its title bar to a new place, then closed by the window manager.
# Openbox starts a move only once it has seen the press, so the steps are paced, and a drag that
# a busy machine left unseen is tried again.
dragged_away() { [ "$(e2e_frame_left_top "$win")" != "130 90" ]; }
drag_title_bar() {
  xdotool mousemove 200 100 && sleep 0.1 && xdotool mousedown 1 && sleep 0.2
  xdotool mousemove 230 120 && sleep 0.1 && xdotool mousemove 320 200 && sleep 0.2
  xdotool mouseup 1
  e2e_wait 2 dragged_away
}
drag_title_bar || drag_title_bar || drag_title_bar || e2e_fail "the window could not be dragged"
dragged=$(e2e_frame_left_top "$win")
xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after the window manager's close"
got=$(e2e_log_messages | sed -n '/^Destroy$/,$p' | sed 's/ *count (.*)//')
want=$(printf '%s\n' "Destroy" "Write status [3]" "finalization" "MemShClose 1" "Write status [4]")
[ "$got" = "$want" ] || e2e_fail "the end of the log reads:"$'\n'"$got"
position=$(tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini" | sed -n '/^\[Position\]$/,/^\[/{/^Left=/p;/^Top=/p}' | tr '\n' ' ')
[ "$position" = "Left=${dragged% *} Top=${dragged#* } " ] ||
  e2e_fail "dragged to $dragged, [Position] reads $position"
e2e_note "Alt+F4 closed it in order; the frame's place $dragged is saved"
echo "PASS"
