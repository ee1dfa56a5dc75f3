#!/usr/bin/env bash
# Run records of the real program against a real plant: two runs give two records in data/runs/,
# each written at its end mark (a program killed then loses no finished run) and again when it
# closes: the first when the second starts, the second when a stop signal ends the program; each
# holds the marks the plant got and the graph as it stood; [Records] Keep prunes the oldest, and
# the log is the same as without records.
#
#   bash records_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: records_test.sh BIN_DIR}"

e2e_start_x 1280x800

# Two short runs, marks at 2 s and 4 s (set below), each ended by the plant; the program has
# five seconds to come up before the first.
cat >"$E2E_TMP/two-runs.scn" <<'SCN'
at 0 mixer on
at 0 consistency 0
at 5 degree 2
at 5 ramp 0 60 4
at 11 degree 128
at 12 degree 0
at 13 degree 3
at 13 ramp 60 30 3
at 19 degree 128
SCN
e2e_start_plant --scenario "$E2E_TMP/two-runs.scn"

e2e_program_folder
ini=$E2E_PROGRAM_DIR/konsivo.ini
sed -i 's/^TimeControl1=10\r$/TimeControl1=2\r/; s/^TimeControl2=20\r$/TimeControl2=4\r/' "$ini"
printf '[Records]\r\nKeep=2\r\n' >>"$ini"
runs=$E2E_PROGRAM_DIR/data/runs
# A record of an earlier day, which Keep=2 must let go once two new ones are there.
mkdir -p "$runs"
old=20200101-000000-000-class1
printf 'kind,seconds,value,text\n' >"$runs/$old.csv"
cp "$runs/$old.csv" "$runs/$old.png"

e2e_run_program

# The plant prints every text the program writes: "SECONDS NAME TEXT", "" for an empty one.
plant_texts() { awk -v n="$1" '$2 == n && $3 != "\"\"" {print $3}' "$E2E_TMP/plant.log"; }
end_marks_are() { [ "$(plant_texts W_Consistency_T2 | wc -l)" = "$1" ]; }
record_count() { find "$runs" -name '*.csv' ! -name "$old.csv" | wc -l; }

# record_has_mark GLOB KIND TEXT: the record of that name holds the mark with the plant's text.
record_has_mark() {
  local csv
  csv=$(find "$runs" -name "$1" | head -n1)
  [ -n "$csv" ] && [ "$(awk -F, -v k="$2" '$1 == k {print $4}' "$csv")" = "$3" ]
}
point_count() { grep -c '^point,' "$(find "$runs" -name "$1" | head -n1)"; }

e2e_wait 40 end_marks_are 1 ||
  e2e_fail "the first run's end mark never reached the plant"
# On disk within moments of the end mark, not a minute later at its close.
e2e_wait 2 record_has_mark '*-class2.csv' T2 "$(plant_texts W_Consistency_T2 | sed -n 1p)" ||
  e2e_fail "the first run's record was not written at its end mark"
at_end_mark=$(point_count '*-class2.csv')

# The second run's start closes the first record: written again with the points after the end.
first_rewritten() { [ "$(point_count '*-class2.csv')" -gt "$at_end_mark" ]; }
e2e_wait 15 first_rewritten ||
  e2e_fail "the first record was not written again when the second run began"
e2e_note "the first record is written at its end mark ($at_end_mark points) and again when the second run starts"

e2e_wait 20 end_marks_are 2 ||
  e2e_fail "the second run's end mark never reached the plant"
e2e_wait 2 record_has_mark '*-class3.csv' T2 "$(plant_texts W_Consistency_T2 | sed -n 2p)" ||
  e2e_fail "the second run's record was not written at its end mark"

kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after SIGTERM"

first=$(find "$runs" -name '*-class2.csv')
second=$(find "$runs" -name '*-class3.csv')
[ -n "$second" ] || e2e_fail "no record of the second run after the stop signal"
e2e_note "the second record is written at its end mark and again at shutdown"

# Keep=2: the two new records, the old one gone, nothing half-written left.
got=$(cd "$runs" && ls -A | sort | tr '\n' ' ')
want=$(for f in "$first" "$second"; do basename "$f"; basename "${f%.csv}.png"; done |
  sort | tr '\n' ' ')
[ "$got" = "$want" ] || e2e_fail "data/runs holds: $got (wanted $want)"
e2e_note "Keep=2 let the oldest record go"

# mark_text CSV KIND: the text field of a mark line.
mark_text() { awk -F, -v k="$2" '$1 == k {print $4}' "$1"; }
check_record() {
  local csv=$1 n=$2 kind var texts
  [ "$(head -n1 "$csv")" = 'kind,seconds,value,text' ] || e2e_fail "$csv: header $(head -n1 "$csv")"
  for kind in T1 T2 T3; do
    var=W_Consistency_$kind  # the mark lines are named after the plant variable
    texts=$(plant_texts "$var" | sed -n "${n}p")
    [ -n "$texts" ] || e2e_fail "the plant got no $var text in run $n"
    [ "$(mark_text "$csv" "$kind")" = "$texts" ] ||
      e2e_fail "$csv: $kind reads '$(mark_text "$csv" "$kind")', the plant got '$texts'"
  done
  # Points from 0 seconds, never going back, four a second (a point every fifth tick, the graph's
  # 4 pixels a second); a real timer may put a tick on the other side of a second now and then.
  awk -F, '$1 == "point" {
      if (n == 0 && $2 != 0) bad = "first point at " $2 " s";
      if ($2 < last) bad = "seconds go back at line " NR;
      last = $2; n++; per[$2]++ }
    END {
      if (n < 20) bad = bad " only " n " points";
      whole = 0; inWhole = 0
      for (s in per)
        if (s > 0 && s < last) {
          whole++; inWhole += per[s]
          if (per[s] < 3 || per[s] > 5) bad = bad " " per[s] " in second " s
        }
      if (whole > 0 && (inWhole / whole < 3.7 || inWhole / whole > 4.1))
        bad = bad " " inWhole " points in " whole " whole seconds";
      if (bad != "") { print bad; exit 1 } }' "$csv" >"$E2E_TMP/points.txt" ||
    e2e_fail "$csv: $(cat "$E2E_TMP/points.txt")"
  local png=${csv%.csv}.png
  [ "$(identify -format '%w %h' "$png")" = "384 177" ] || e2e_fail "$png is not a 384 x 177 image"
  # The end mark's green dotted line is on the graph of both records.
  [ "$(convert "$png" -depth 8 txt:- | grep -c '#008000')" -gt 20 ] ||
    e2e_fail "$png shows no end mark"
}
check_record "$first" 1
check_record "$second" 2
e2e_note "both records hold the marks the plant got, their points and their graph"

# The log is what it is without records: no line of theirs, the usual end.
e2e_log_messages | grep -q 'Run record' && e2e_fail "the log reports a record fault"
got=$(e2e_log_messages | sed -n '/^Destroy$/,$p' | sed 's/ *count (.*)//')
want=$(printf '%s\n' "Destroy" "Write status [3]" "finalization" "MemShClose 1" "Write status [4]")
[ "$got" = "$want" ] || e2e_fail "the end of the log reads:"$'\n'"$got"
echo "PASS"
