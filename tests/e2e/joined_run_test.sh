#!/usr/bin/env bash
# The real program started while the plant's degree already holds a class: that run is kept as
# joined under way (its record's joined line, its history row, konsivo-runs' flag), and the next
# run, whose start it saw, is not. Then the history database deleted while the program is not
# running: the file the next start makes gives no id the deleted one gave.
#
#   bash joined_run_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: joined_run_test.sh BIN_DIR}"

e2e_start_x 1280x800
e2e_start_plant
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 60
plant_set W_Consistency_Degree 2

e2e_program_folder
cp "$E2E_BIN/konsivo-runs" "$E2E_PROGRAM_DIR/"
ini=$E2E_PROGRAM_DIR/konsivo.ini
sed -i 's/^TimeControl1=10\r$/TimeControl1=30\r/; s/^TimeControl2=20\r$/TimeControl2=40\r/' "$ini"
runs=$E2E_PROGRAM_DIR/data/runs
db=$E2E_PROGRAM_DIR/data/history.sqlite
runs_csv() { (cd "$E2E_PROGRAM_DIR" && ./konsivo-runs list --format csv) | tail -n +2; }
run_lines() { [ "$(runs_csv 2>/dev/null | wc -l)" = "$1" ]; }
plant_texts() { awk -v n="$1" '$2 == n && $3 != "\"\"" {print $3}' "$E2E_TMP/plant.log"; }
end_marks_are() { [ "$(plant_texts W_Consistency_T2 | wc -l)" = "$1" ]; }
joined_line() { awk -F, '$1 == "joined" {print $3}' "$(find "$runs" -name "$1" | head -n1)"; }

e2e_run_program
e2e_wait_window Consistency
# The needle climbs to 60 in 3 s; the end held until then is taken with the plant's value.
sleep 4
plant_set W_Consistency_Degree 128
e2e_wait 10 end_marks_are 1 || e2e_fail "the joined run's end mark never reached the plant"
plant_set W_Consistency_Degree 0
sleep 0.5
plant_set W_Consistency_Degree 3
sleep 1
plant_set W_Consistency_Degree 128
e2e_wait 10 end_marks_are 2 || e2e_fail "the second run's end mark never reached the plant"
e2e_wait 10 run_lines 2 || e2e_fail "the history holds $(runs_csv | wc -l) runs, not 2"
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 15

[ "$(joined_line '*-class2.csv')" = 1 ] || e2e_fail "the joined run's record: joined '$(joined_line '*-class2.csv')'"
[ "$(joined_line '*-class3.csv')" = 0 ] || e2e_fail "the second run's record: joined '$(joined_line '*-class3.csv')'"
csv=$(runs_csv)
flags() { echo "$csv" | awk -F, -v c="$1" '$3 == c {print $NF}'; }
[ "$(flags 2)" = "joined under way" ] || e2e_fail "the joined run's flags: '$(flags 2)'"
[ "$(flags 3)" = "" ] || e2e_fail "the second run's flags: '$(flags 3)'"
e2e_note "the run the program joined is flagged in its record and the history, the next one not"

# Deleted while the program is not running; the next start makes the file anew.
old_ids=$(echo "$csv" | cut -d, -f1 | sort -n)
rm -f "$db" "$db-wal" "$db-shm"
plant_set W_Consistency_Degree 0
e2e_run_program
e2e_wait_window Consistency
sleep 1
plant_set W_Consistency_Degree 1
sleep 1
plant_set W_Consistency_Degree 128
e2e_wait 10 run_lines 1 || e2e_fail "the new history holds $(runs_csv | wc -l) runs, not 1"
new_id=$(runs_csv | cut -d, -f1)
for id in $old_ids; do
  [ "$new_id" -gt "$id" ] || e2e_fail "the new file's run has id $new_id, not above $id of the deleted file"
done
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 15
e2e_note "a database deleted between two starts is made anew with ids above the old ones ($old_ids; $new_id)"
