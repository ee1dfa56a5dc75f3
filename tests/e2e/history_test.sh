#!/usr/bin/env bash
# The history of the real program against a real plant: runs of two recipes and two orders reach
# data/history.sqlite with the batch each run started with, konsivo-runs lists them while the
# program runs, and the program killed with SIGKILL in the middle of a run leaves a database that
# opens and holds every run closed before.
#
#   bash history_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: history_test.sh BIN_DIR}"

e2e_start_x 1280x800

# Four runs of 6 s, marks at 2 s and 4 s; the batch of the first is set from outside, before it.
cat >"$E2E_TMP/batches.scn" <<'SCN'
at 0 mixer on
at 0 consistency 0
at 6 degree 2
at 6 ramp 0 70 4
at 11 degree 128
at 12 degree 0
at 12 set G_Mixer1_Order_Code B-7
at 12 set G_Mixer1_Recipe_Code C30/37
at 13 degree 3
at 13 ramp 70 40 4
at 18 degree 128
at 19 degree 0
at 19 set G_Mixer1_Order_Code A-1234
at 20 degree 2
at 20 ramp 40 80 4
at 25 degree 128
at 26 degree 0
at 27 degree 1
at 27 ramp 80 20 60
SCN
e2e_start_plant --scenario "$E2E_TMP/batches.scn"
plant_set G_Mixer1_Order_Code A-1234
plant_set G_Mixer1_Recipe_Code C25/30

e2e_program_folder
cp "$E2E_BIN/konsivo-runs" "$E2E_PROGRAM_DIR/"
ini=$E2E_PROGRAM_DIR/konsivo.ini
sed -i 's/^TimeControl1=10\r$/TimeControl1=2\r/; s/^TimeControl2=20\r$/TimeControl2=4\r/' "$ini"
e2e_run_program

runs_csv() { (cd "$E2E_PROGRAM_DIR" && ./konsivo-runs list --format csv); }
run_lines() { [ "$(runs_csv 2>/dev/null | tail -n +2 | wc -l)" = "$1" ]; }
# The fourth run's start closes the third; its record reaches the database off the tick.
e2e_wait 60 run_lines 3 || e2e_fail "the database holds $(runs_csv | tail -n +2 | wc -l) runs, not 3"
e2e_note "three closed runs are listed while the program runs"

csv=$(runs_csv)
header=$(echo "$csv" | head -n1)
[ "$header" = run,start,class,order_code,recipe_code,batch_state,batch_volume,time_mark_1,time_mark_1_seconds,time_mark_1_value,time_mark_2,time_mark_2_seconds,time_mark_2_value,end_mark,end_mark_seconds,end_mark_value,flags ] ||
  e2e_fail "list's header: $header"
plant_texts() { awk -v n="$1" '$2 == n && $3 != "\"\"" {print $3}' "$E2E_TMP/plant.log"; }
for n in 1 2 3; do
  line=$(echo "$csv" | sed -n "$((n + 1))p")
  case $n in
    1) want="2,A-1234,C25/30" ;;
    2) want="3,B-7,C30/37" ;;
    3) want="2,A-1234,C30/37" ;;
  esac
  got=$(echo "$line" | cut -d, -f3-5)
  [ "$got" = "$want" ] || e2e_fail "run $n: class, order, recipe '$got', wanted '$want'"
  t1=$(plant_texts W_Consistency_T1 | sed -n "${n}p")
  t2=$(plant_texts W_Consistency_T2 | sed -n "${n}p")
  [ "$(echo "$line" | cut -d, -f8)" = "$t1" ] || e2e_fail "run $n: time mark 1 '$(echo "$line" | cut -d, -f8)', the plant got '$t1'"
  [ "$(echo "$line" | cut -d, -f14)" = "$t2" ] || e2e_fail "run $n: end mark '$(echo "$line" | cut -d, -f14)', the plant got '$t2'"
done
e2e_note "each run has the order, recipe, class and mark texts of its own start"

# Killed in the middle of the fourth run.
kill -KILL "$E2E_PROGRAM_PID"
e2e_wait_program_exit 10
db=$E2E_PROGRAM_DIR/data/history.sqlite
[ "$(sqlite3 "$db" 'PRAGMA integrity_check')" = ok ] || e2e_fail "the database is damaged after SIGKILL"
run_lines 3 || e2e_fail "after SIGKILL the database lists $(runs_csv | tail -n +2 | wc -l) runs"
e2e_note "after SIGKILL the database opens and holds every closed run"

# The report of the runs: a title page, one page a recipe and the batch list, rendered.
(cd "$E2E_PROGRAM_DIR" && ./konsivo-runs report --out "$E2E_TMP/r.pdf" --plant "Werk 1") ||
  e2e_fail "report failed"
pages=$(pdfinfo "$E2E_TMP/r.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 4 ] || e2e_fail "the report has $pages pages, not a title, one for each of the 2 recipes and the batch list"
pdftoppm -r 30 -f 2 -l 2 -png "$E2E_TMP/r.pdf" "$E2E_TMP/page"
# The red pixels counted from the pixel list, which ImageMagick 6 and 7 write alike
# ("x,y: (r,g,b) #RRGGBB ..."; 7's -fx prints a stray line of its own before its figure).
red=$(convert "$E2E_TMP"/page-2.png -depth 8 txt:- |
  awk -F'[(),]' 'NR > 1 && $3 > 178 && $4 < 77 && $5 < 77 {n++} END {print n + 0}')
[ "$red" -gt 20 ] || e2e_fail "no level line on the first page ($red red pixels)"
e2e_note "the report's first group page renders with its level line"

rc=0
(cd "$E2E_PROGRAM_DIR" && ./konsivo-runs show 999999) >"$E2E_TMP/out" 2>"$E2E_TMP/err" || rc=$?
[ "$rc" = 2 ] && [ ! -s "$E2E_TMP/out" ] && grep -q "unknown run 999999" "$E2E_TMP/err" ||
  e2e_fail "show 999999: exit $rc, $(cat "$E2E_TMP/err")"
e2e_note "an unknown run is reported"
