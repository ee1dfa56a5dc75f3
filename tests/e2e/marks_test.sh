#!/usr/bin/env bash
# A measurement run of the real program against a real plant: the two time marks and the end mark
# reach the plant at the right seconds with the shown value of their tick, the window caption
# shows the three texts, and the graph view shows the grid, both time-control lines, the end line,
# the curve at the plant's values and the three labels where the marks were taken.
#
#   bash marks_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: marks_test.sh BIN_DIR}"

e2e_start_x 1280x800

# The run starts at 5 s of the plant's clock, which leaves the program time to come up. The shown
# value climbs one unit a tick (20 a second), so every step below is reached a second after it is
# made and holds for a second or more around the mark that reads it: 45 at the mark at 3 s, 65 at
# the one at 6 s, 85 at the end. The end comes half-way through the run's tenth second: the program
# sees the start and the end each up to a tick late, which must not make it another second.
run_start=5
cat >"$E2E_TMP/marks.scn" <<'SCN'
at 0 mixer on
at 0 consistency 25
at 5 degree 1
at 5.5 consistency 45
at 9 consistency 65
at 12 consistency 85
at 14.5 degree 128
at 16 degree 0
SCN
e2e_start_plant --scenario "$E2E_TMP/marks.scn"

left=100
top=100
mark1=3
mark2=6
end_seconds=9
e2e_program_folder "Left=$left" "Top=$top"
# Time marks at 3 s and 6 s; the class 1 level line at 20, clear of the curve and the labels.
sed -i "s/^S1=40\r\$/S1=20\r/; s/^TimeControl1=10\r\$/TimeControl1=$mark1\r/; s/^TimeControl2=20\r\$/TimeControl2=$mark2\r/" \
  "$E2E_PROGRAM_DIR/konsivo.ini"
grep -q "^TimeControl2=$mark2"$'\r'"\$" "$E2E_PROGRAM_DIR/konsivo.ini" || e2e_fail "konsivo.ini was not prepared"

e2e_run_program
e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
  e2e_fail "no window titled Consistency"
win=$(e2e_window Consistency)
e2e_wait 10 e2e_window_viewable "$win" || e2e_fail "the window is not shown"

# --- The plant's side: "SECONDS NAME TEXT" for every text the program writes.
plant_lines() { awk -v n="$1" '$2 == n' "$E2E_TMP/plant.log"; }
end_mark_arrived() { plant_lines W_Consistency_T2 | awk '$3 != "\"\"" {f = 1} END {exit !f}'; }
e2e_wait 30 end_mark_arrived || { cat "$E2E_TMP/plant.log" >&2; e2e_fail "the end mark never reached the plant"; }

# The run start empties the three texts, in the order T1, T2, T3, in one tick.
starts=$(grep -c ' ""$' "$E2E_TMP/plant.log" || true)
[ "$starts" = 3 ] || { cat "$E2E_TMP/plant.log" >&2; e2e_fail "$starts empty texts written, wanted 3 (one run start)"; }
[ "$(grep ' ""$' "$E2E_TMP/plant.log" | awk '{print $2}' | tr '\n' ' ')" = \
  "W_Consistency_T1 W_Consistency_T2 W_Consistency_T3 " ] || e2e_fail "the run start emptied the texts out of order"
start_at=$(plant_lines W_Consistency_T1 | awk '$3 == "\"\"" {print $1; exit}')
# Started late, the run's seconds would not match the plant's steps.
awk -v t="$start_at" -v s=$run_start 'BEGIN {exit !(t >= s && t < s + 0.5)}' ||
  e2e_fail "the run began at $start_at s of the plant's clock, not at $run_start s"

# check_mark NAME TEXT FROM TO: NAME got TEXT once, FROM to TO seconds after the run start (a
# curve point comes every 250 ms, so a time mark may come up to a quarter second late; a few
# hundred ms more are left for a loaded machine, less than would make it another second).
check_mark() {
  local got
  got=$(plant_lines "$1" | awk '$3 != "\"\""')
  [ "$(printf '%s\n' "$got" | wc -l)" = 1 ] || e2e_fail "$1 got: $got"
  [ "$(printf '%s\n' "$got" | cut -d' ' -f3-)" = "$2" ] || e2e_fail "$1 got '$got', wanted the text '$2'"
  printf '%s\n' "$got" | awk -v s="$start_at" -v from="$3" -v to="$4" \
    '{d = $1 - s; if (d < from || d > to) {print d; exit 1}}' >"$E2E_TMP/delay" ||
    e2e_fail "$1 arrived $(cat "$E2E_TMP/delay") s after the run start, wanted $3 to $4 s"
  e2e_note "$1 $2 at $(printf '%s\n' "$got" | awk -v s="$start_at" '{printf "%.2f", $1 - s}') s"
}
t1="45°/${mark1}s"
t3="65°/${mark2}s"
t2="85°/${end_seconds}s"
check_mark W_Consistency_T1 "$t1" $((mark1 - 1)).95 $mark1.6
check_mark W_Consistency_T3 "$t3" $((mark2 - 1)).95 $mark2.6
check_mark W_Consistency_T2 "$t2" $end_seconds.35 $end_seconds.75
[ "$(plant_get W_Consistency_T1)" = "$t1" ] || e2e_fail "W_Consistency_T1 holds $(plant_get W_Consistency_T1)"

# --- The caption: T1, four blanks, T2, four blanks, T3.
caption() { LC_ALL=C.UTF-8 xprop -id "$win" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'; }
want_caption="$t1    $t2    $t3"
caption_is() { [ "$(caption)" = "$want_caption" ]; }
e2e_wait 5 caption_is || e2e_fail "the caption reads '$(caption)', wanted '$want_caption'"
e2e_note "caption: $want_caption"

# --- The graph view: the Graph button's middle at client (170, 188) widens the window to 395.
window_width_is() { [ "$(e2e_window_geometry "$win" | cut -d' ' -f3)" = "$1" ]; }
xdotool mousemove $((left + 170)) $((top + 188)) click 1
e2e_wait 5 window_width_is 395 || e2e_fail "Graph did not widen the window"
# Image1 at client (2, 0), 384 x 177. The curve goes on growing after the end mark, so every check
# below reads the one picture taken here.
graph_txt=$E2E_TMP/graph.txt
graph_shown() {
  e2e_screenshot "$E2E_TMP/screen.png"
  e2e_crop "$E2E_TMP/screen.png" $((left + 2)) "$top" 384 177 "$E2E_TMP/graph.png"
  convert "$E2E_TMP/graph.png" -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2 \3/p' >"$graph_txt"
  # The end line is there: the view shows the image; and the curve at 85 has gone on to 10 s of
  # the run, so that it makes a stretch of its own.
  awk -v x=$((15 + 4 * end_seconds)) '$1 == x && $3 == "008000" {n++} END {exit !(n > 20)}' "$graph_txt" &&
    awk -v x=$((15 + 4 * (end_seconds + 1))) '$1 >= x && $2 == 80 && $3 == "000000" {f = 1} END {exit !f}' "$graph_txt"
}
e2e_wait 5 graph_shown ||
  e2e_fail "the graph view shows no end line at image x $((15 + 4 * end_seconds)), or no curve at 85 beyond x $((15 + 4 * (end_seconds + 1)))"

# count COLOUR X0 X1 Y0 Y1: pixels of COLOUR (RRGGBB) in the image box, bounds included.
count() {
  awk -v c="$1" -v x0="$2" -v x1="$3" -v y0="$4" -v y1="$5" \
    '$3 == c && $1 >= x0 && $1 <= x1 && $2 >= y0 && $2 <= y1 {n++} END {print n + 0}' "$graph_txt"
}
# at_least N COLOUR BOX... WHAT / none COLOUR BOX... WHAT
at_least() {
  local n
  n=$(count "$2" "$3" "$4" "$5" "$6")
  [ "$n" -ge "$1" ] || e2e_fail "$7: $n pixels of #$2 in x $3..$4, y $5..$6 (wanted $1 or more)"
}
none() {
  local n
  n=$(count "$1" "$2" "$3" "$4" "$5")
  [ "$n" = 0 ] || e2e_fail "$6: $n pixels of #$1 in x $2..$3, y $4..$5"
}
white=FFFFFF
silver=C0C0C0
red=FF0000
blue=0000FF
green=008000
black=000000

# A dotted vertical line at image x X (15 + 4 s) from the top down to 3 below the axis: of its
# colour and white in turn, none of its colour in the columns beside it (rows clear of labels and
# the level line).
vertical_dotted() {
  local x=$1 c=$2 what=$3
  at_least 60 "$c" "$x" "$x" 0 168 "$what"
  at_least 60 $white "$x" "$x" 0 168 "$what (the gaps of the dots)"
  none "$c" $((x - 3)) $((x - 1)) 0 140 "$what, beside it"
  none "$c" $((x + 1)) $((x + 3)) 0 140 "$what, beside it"
}
vertical_dotted $((15 + 4 * mark1)) $red "time-control line 1"
vertical_dotted $((15 + 4 * mark2)) $blue "time-control line 2"
vertical_dotted $((15 + 4 * end_seconds)) $green "end line"
# The grid: the time line of 15 s and the value line of 50, dotted silver.
at_least 50 $silver 75 75 0 160 "time-grid line at 15 s"
at_least 50 $white 75 75 0 160 "time-grid line at 15 s (the gaps)"
at_least 100 $silver 100 383 115 115 "value line of 50"
at_least 100 $white 100 383 115 115 "value line of 50 (the gaps)"
none $silver 80 130 114 114 "above the value line of 50"
none $silver 80 130 116 116 "below the value line of 50"
# The class 1 level line at 20, red dotted.
at_least 100 $red 100 383 145 145 "level line of S1"
e2e_note "grid, time-control lines at x $((15 + 4 * mark1)) and $((15 + 4 * mark2)), end line at x $((15 + 4 * end_seconds))"

# The curve: a flat black stretch at each value the plant held (row 165 - v), left to right, and no
# other, the climbs between them going five rows a column. The run's first second (x below 20)
# is left out: how long the curve stays at 25 there depends on where the start fell between
# points. The end line, drawn over the curve, does not break a stretch.
plateaus=$(awk -v k=$black '$3 == k && $1 >= 20 {print $2, $1}' "$graph_txt" | sort -n -k1,1 -k2,2 |
  awk -v e=$((15 + 4 * end_seconds)) 'function close_run() { if (last - from >= 3) print from, row, last - from + 1 }
    $1 != row || ($2 != last + 1 && !($2 == e + 1 && last == e - 1)) { close_run(); row = $1; from = $2 }
    { last = $2 }
    END { close_run() }' | sort -n)
e2e_note "flat stretches of the curve (x, row, length): $(echo "$plateaus" | tr '\n' ';')"
[ "$(echo "$plateaus" | awk '{print $2}' | tr '\n' ' ')" = "120 100 80 " ] ||
  e2e_fail "the curve is flat at rows $(echo "$plateaus" | awk '{print $2}' | tr '\n' ' '), wanted 120, 100, 80 (values 45, 65, 85)"
# The curve keeps the grid's 4 pixels a second, as the lines and labels do: 45 holds from 1.5 s to
# 4 s of the run, 65 from 5 s to 7 s, 85 from 8 s on; each stretch begins and ends within a
# pixel or two of 15 + 4 s (the start is seen up to a tick late, and a point comes every 250 ms).
# stretch N FROM TO: the Nth stretch spans FROM to TO seconds of the run (TO empty: goes on).
stretch() {
  echo "$plateaus" | awk -v n="$1" -v from="$2" -v to="$3" '
    NR == n { x0 = 15 + 4 * from; ok = $1 >= x0 - 1 && $1 <= x0 + 2
              if (to != "") { x1 = 15 + 4 * to; e = $1 + $3 - 1; ok = ok && e >= x1 - 2 && e <= x1 + 2 }
              f = ok }
    END { exit !f }'
}
stretch 1 1.5 4 || e2e_fail "the curve at 45 does not stand at 1.5 s to 4 s (x 21 to 31): $plateaus"
stretch 2 5 7 || e2e_fail "the curve at 65 does not stand at 5 s to 7 s (x 35 to 43): $plateaus"
stretch 3 8 "" || e2e_fail "the curve at 85 does not begin at 8 s (x 47): $plateaus"
# So the points of the marks' seconds (x 15 + 4 s) lie on the stretch of the value they took.
flat_at() { echo "$plateaus" | awk -v r="$1" -v x="$2" '$2 == r && $1 <= x && x < $1 + $3 {f = 1} END {exit !f}'; }
flat_at 120 $((15 + 4 * mark1)) || e2e_fail "the curve is not at 45 at x $((15 + 4 * mark1)): $plateaus"
flat_at 100 $((15 + 4 * mark2)) || e2e_fail "the curve is not at 65 at x $((15 + 4 * mark2)): $plateaus"
# The curve at 85 ends where drawing stood at the picture: past the end line, within the image.
echo "$plateaus" | awk -v x=$((15 + 4 * end_seconds)) 'NR == 3 && $1 + $3 <= x {exit 1}' ||
  e2e_fail "the curve stops before the end"

# The labels: value/seconds with its top-left corner at (20 + 4 s, 147 - v), in the mark's
# colour. The digits of this font start two rows below that corner and are under ten rows high,
# so the top row pins the value to one unit. Looked for in a box from just right of the mark's
# own line, well above and below.
label() {
  local c=$1 v=$2 s=$3 what=$4 x y box
  x=$((20 + 4 * s))
  y=$((147 - v))
  box=$(awk -v c="$c" -v x0=$((x - 3)) -v x1=$((x + 40)) -v y0=$((y - 10)) -v y1=$((y + 20)) '
    $3 == c && $1 >= x0 && $1 <= x1 && $2 >= y0 && $2 <= y1 {
      if (n == 0 || $1 < l) l = $1; if (n == 0 || $2 < t) t = $2; if ($2 > b) b = $2; n++ }
    END { print n + 0, l, t, b }' "$graph_txt")
  read -r n l t b <<<"$box"
  [ "$n" -ge 5 ] || e2e_fail "$what: no label near ($x, $y)"
  [ "$l" -ge $((x - 1)) ] && [ "$l" -le $((x + 3)) ] && [ "$t" -ge $((y + 1)) ] && [ "$t" -le $((y + 3)) ] &&
    [ "$b" -le $((y + 12)) ] || e2e_fail "$what: label pixels from x $l, rows $t..$b, wanted its corner at ($x, $y)"
}
label $red 45 $mark1 "time mark 1"
label $blue 65 $mark2 "time mark 2"
label $green 85 $end_seconds "end mark"
e2e_note "labels in red, blue and green at their places"

# --- Closing: the window's end and the finalization, exit code 0, no sanitizer report.
e2e_close_window "$win"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
if grep -qE "runtime error|AddressSanitizer|LeakSanitizer" "$E2E_TMP/program.out"; then
  cat "$E2E_TMP/program.out" >&2
  e2e_fail "a sanitizer report"
fi
echo "PASS"
