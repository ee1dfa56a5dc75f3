#!/usr/bin/env bash
# The program's window in a real X server against a real plant: it opens at its saved place in
# the dial view, the dial follows the plant's value, the window hides and shows with the mixer,
# the C + O chord parks it at x = 1024 and brings it back, and closing it runs the window's end
# and the finalization in order, saving the place only when the window is not parked. The graph
# view shows nothing of the settings panel at its right edge, with no frame and with openbox's
# thin one, and the window asks for a title, a border and minimize only.
#
#   bash window_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: window_test.sh BIN_DIR}"

e2e_start_x 1280x800
e2e_start_plant
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 0

# Client pixels of the dial: a point on the needle at 50 (straight up from the hub) and one on the
# needle at 0 (down to the left).
needle50=(100 50)
needle0=(86 122)

# e2e_dark_in SHOT LEFT TOP X Y W H: some pixel of the client box is dark.
e2e_dark_in() {
  local v
  v=$(convert "$1" -crop "$6x$7+$(($2 + $4))+$(($3 + $5))" -colorspace Gray -format '%[fx:minima]' info:)
  awk -v v="$v" 'BEGIN { exit !(v < 0.3) }'
}
# e2e_dark SHOT LEFT TOP X Y: some pixel within 2 of client (X, Y) is dark.
e2e_dark() { e2e_dark_in "$1" "$2" "$3" $(($4 - 2)) $(($5 - 2)) 5 5; }

expect_log_end() {
  local got
  got=$(e2e_log_messages | sed -n '/^Destroy$/,$p' | sed 's/ *count (.*)//')
  local want
  want=$(printf '%s\n' "Destroy" "Write status [3]" "finalization" "MemShClose 1" "Write status [4]")
  [ "$got" = "$want" ] || e2e_fail "the end of the log reads:"$'\n'"$got"
  tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx 'Status=4' || e2e_fail "status is not 4"
}

# client_plain_from SHOT LEFT TOP FROM WIDTH: every pixel of the client area's columns FROM to
# WIDTH - 1 is the form's background, taken at client (300, 178) between the graph and the buttons.
client_plain_from() {
  local bg colours
  bg=$(e2e_pixel "$1" $(($2 + 300)) $(($3 + 178)))
  colours=$(convert "$1" -crop "$(($5 - $4))x203+$(($2 + $4))+$3" +repage -unique-colors -depth 8 txt:- |
    sed -n '2,$s/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p')
  [ -n "$bg" ] && [ "$colours" = "$bg" ]
}

# motif_decorations ID: the decorations the window's Motif hints ask for.
motif_decorations() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= *[^,]*, *[^,]*, *\([^,]*\),.*/\1/p'; }

ini_position() {
  tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini" | sed -n '/^\[Position\]$/,/^\[/{/^Left=/p;/^Top=/p}' | tr '\n' ' '
}

e2e_program_folder Left=130 Top=90

# --- First run: place, dial, mixer, chord, closing while parked.
e2e_run_program
e2e_wait_window Consistency
win=$E2E_WINDOW
geometry=$(e2e_window_geometry "$win")
[ "$geometry" = "130 90 205 203" ] || e2e_fail "window at $geometry, wanted 130 90 205 203"
e2e_note "window at its saved place, 205 x 203"
# Title 0x8, border 0x2, minimize 0x20: no window menu, no resize handle, no maximize.
[ "$(motif_decorations "$win")" = 0x2a ] || e2e_fail "Motif decorations $(motif_decorations "$win"), wanted 0x2a"
e2e_note "the window asks for a title, a border and minimize only"

# Until the first tick the value label shows its design caption "LabelKonz"; the value 0 is one
# narrow digit and leaves the right part of that box to the white dial.
first_tick_shown() {
  e2e_screenshot "$E2E_TMP/at0.png"
  ! e2e_dark_in "$E2E_TMP/at0.png" 130 90 100 136 38 13
}
e2e_wait 10 first_tick_shown || e2e_fail "the value label never showed the value"
e2e_dark "$E2E_TMP/at0.png" 130 90 "${needle0[@]}" || e2e_fail "no needle at 0"
e2e_dark "$E2E_TMP/at0.png" 130 90 "${needle50[@]}" && e2e_fail "needle at 50 while the value is 0"

plant_set G_Mixer1_Consistency_Display 50
# The shown value climbs one unit a tick: 50 ticks of 50 ms.
needle_at_50() {
  e2e_screenshot "$E2E_TMP/at50.png"
  e2e_dark "$E2E_TMP/at50.png" 130 90 "${needle50[@]}"
}
e2e_wait 10 needle_at_50 || e2e_fail "the needle did not reach 50"
e2e_dark "$E2E_TMP/at50.png" 130 90 "${needle0[@]}" && e2e_fail "the needle at 0 was not taken away"
e2e_note "the needle follows the plant from 0 to 50"

plant_set G_Mixer1_Consistency_Display 0
e2e_crop "$E2E_TMP/at0.png" 130 90 205 177 "$E2E_TMP/dial-a.png"
dial_as_at_first() {
  e2e_screenshot "$E2E_TMP/back0.png"
  e2e_crop "$E2E_TMP/back0.png" 130 90 205 177 "$E2E_TMP/dial-b.png"
  e2e_same_image "$E2E_TMP/dial-a.png" "$E2E_TMP/dial-b.png"
}
e2e_wait 10 dial_as_at_first || e2e_fail "back at 0 the dial differs from the first picture of 0"
e2e_note "back at 0 the dial is as it was, pixel for pixel"

plant_set GI_Mixer1_on 0
e2e_wait 5 e2e_window_unmapped "$win" || e2e_fail "the window stays with the mixer off"
plant_set GI_Mixer1_on 1
e2e_wait 5 e2e_window_viewable "$win" || e2e_fail "the window does not come back with the mixer"
e2e_note "the window hides and shows with the mixer"

# The view buttons, clicked: Graph at client (170, 188), Measure at (28, 188).
window_width_is() { [ "$(e2e_window_geometry "$win" | cut -d' ' -f3)" = "$1" ]; }
xdotool mousemove $((130 + 170)) $((90 + 188)) click 1
e2e_wait 5 window_width_is 395 || e2e_fail "Graph did not widen the window to 395"
# The graph ends at client x 385; the track bars begin at 392, within the 395 of a frameless window.
graph_edge_plain() {
  e2e_screenshot "$E2E_TMP/graph.png"
  client_plain_from "$E2E_TMP/graph.png" 130 90 386 395
}
e2e_wait 5 graph_edge_plain || e2e_fail "the graph view shows something right of x 385"
e2e_note "graph view with no frame: nothing right of x 385 but the form's background"
xdotool mousemove $((130 + 28)) $((90 + 188)) click 1
e2e_wait 5 window_width_is 205 || e2e_fail "Measure did not bring the window back to 205"
e2e_note "Graph and Measure switch the width between 395 and 205"

# As if the operator had dragged it: the window system moves the window.
xdotool windowmove "$win" 300 200
e2e_wait 5 e2e_window_at "$win" 300 200 || e2e_fail "the window did not move"
# Bare X: the keyboard goes to the window under the pointer.
xdotool mousemove 400 300
xdotool keydown c keydown o
e2e_wait 3 e2e_window_at "$win" 1024 200 || { xdotool keyup o keyup c; e2e_fail "the chord did not park the window"; }
e2e_wait 3 e2e_window_at "$win" 300 200 || { xdotool keyup o keyup c; e2e_fail "the held chord did not bring it back"; }
e2e_wait 3 e2e_window_at "$win" 1024 200 || { xdotool keyup o keyup c; e2e_fail "the held chord did not park it again"; }
# The release must reach the window where it stands now.
xdotool mousemove 1100 300 keyup o keyup c
sleep 1.2
e2e_window_at "$win" 1024 200 || e2e_fail "released, the window moved on"
e2e_note "C + O parks the window at 1024 and brings it back once a second"

e2e_screenshot "$E2E_TMP/parked.png"
e2e_close_window "$win"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
expect_log_end
[ "$(ini_position)" = "Left=130 Top=90 " ] || e2e_fail "closing while parked changed [Position]: $(ini_position)"
e2e_note "closed while parked: log in order, status 4, [Position] as it was"

# --- Second run: opens at the place kept, saves a new one.
e2e_run_program
e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
  e2e_fail "no window on the second run"
win=$(e2e_window Consistency)
e2e_wait 5 e2e_window_at "$win" 130 90 || e2e_fail "the second run opened at $(e2e_window_geometry "$win")"
xdotool windowmove "$win" 310 210
e2e_wait 5 e2e_window_at "$win" 310 210 || e2e_fail "the window did not move"
sleep 0.2
e2e_close_window "$win"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
expect_log_end
[ "$(ini_position)" = "Left=310 Top=210 " ] || e2e_fail "[Position] after closing at 310,210: $(ini_position)"
e2e_note "closed at 310,210: the place is saved"

# --- Third run: a stop signal closes the window as the operator would.
e2e_run_program
e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
  e2e_fail "no window on the third run"
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after SIGTERM"
expect_log_end
e2e_note "SIGTERM: the window's end and the finalization ran, exit code 0"

# --- Fourth run, under openbox: its frame (1 pixel at the sides) leaves a client area of 393 in
# the graph view, where the track bars' first columns would show.
command -v openbox >/dev/null || e2e_fail "openbox is not installed"
openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || e2e_fail "openbox did not start"
e2e_program_folder Left=130 Top=90
e2e_run_program
e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
  e2e_fail "no window under openbox"
win=$(e2e_window Consistency)
e2e_wait 5 e2e_window_viewable "$win" || e2e_fail "the window is not shown under openbox"
e2e_wait 5 bash -c "xprop -id $win _NET_FRAME_EXTENTS | grep -q '='" || e2e_fail "openbox did not frame the window"
read -r frame_left frame_right frame_top _ < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
outer_width_is() {
  local g
  read -r -a g < <(e2e_window_geometry "$win")
  [ $((g[2] + frame_left + frame_right)) = "$1" ]
}
e2e_wait 5 outer_width_is 205 || e2e_fail "framed dial view: $(e2e_window_geometry "$win"), frame $frame_left $frame_right"
read -r -a client < <(e2e_window_geometry "$win")
[ "${client[0]} ${client[1]}" = "$((130 + frame_left)) $((90 + frame_top))" ] ||
  e2e_fail "framed window's client at ${client[*]}, the frame at 130 90 wanted"
[ "$(motif_decorations "$win")" = 0x2a ] || e2e_fail "Motif decorations under openbox: $(motif_decorations "$win")"
xdotool mousemove $((client[0] + 170)) $((client[1] + 188)) click 1
e2e_wait 5 outer_width_is 395 || e2e_fail "Graph under openbox: $(e2e_window_geometry "$win")"
read -r -a client < <(e2e_window_geometry "$win")
framed_graph_edge_plain() {
  e2e_screenshot "$E2E_TMP/openbox-graph.png"
  client_plain_from "$E2E_TMP/openbox-graph.png" "${client[0]}" "${client[1]}" 386 "${client[2]}"
}
e2e_wait 5 framed_graph_edge_plain || e2e_fail "under openbox the graph view shows something right of x 385"
# Openbox takes of the hints only whether to draw a frame at all: its title bar keeps the window
# menu, minimize, maximize and close buttons. Maximize is inert (the window has a fixed size).
e2e_note "openbox: frame $frame_left/$frame_right/$frame_top, widths 205 and 395 outside it, nothing right of x 385 in the graph view"
e2e_close_window "$win"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE under openbox"
expect_log_end
echo "PASS"
