#!/usr/bin/env bash
# The plant killed (SIGKILL) in the middle of a run and started again, while the program runs in a
# real X window: the program keeps running, logs the failed reads while the plant is away, then
# follows the new plant's values and takes the next run's marks, without being restarted.
#
#   bash plant_restart_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: plant_restart_test.sh BIN_DIR}"

e2e_start_x 1280x800
export LIBSH_SEGMENT=/konsivo-e2e-restart-$$-$RANDOM

# Mark times of 1 s and 2 s keep the runs short.
e2e_program_folder Left=100 Top=100
printf '[General]\r\nStatusFilePath=%s\r\nSettingsPath=%s\r\n[S_Consistency]\r\nS1=40\r\nTimeControl1=1\r\nTimeControl2=2\r\n' \
  "$E2E_PROGRAM_DIR/status/konsivo.sta" "$E2E_PROGRAM_DIR/settings.ini" >"$E2E_PROGRAM_DIR/konsivo.ini"

failed_reads() {
  e2e_log_messages | grep -c "^# Error MemShReadVar ([0-9]*) $1\$" || true
}
text_is() { [ "$(plant_get "$1")" = "$2" ]; }
text_not_empty() { [ -n "$(plant_get "$1")" ]; }

# --- The first plant, and a run in progress.
e2e_serve_plant "$E2E_TMP/plant.log"
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 30
e2e_run_program
e2e_wait_window Consistency
win=$E2E_WINDOW

plant_set W_Consistency_Degree 1
# Both time marks are taken before the plant dies, so that every mark the new plant sees belongs
# to the run it starts; the end mark is still to come.
e2e_wait 10 text_not_empty W_Consistency_T3 || e2e_fail "the first run took no time marks"
e2e_note "first run: T1 $(plant_get W_Consistency_T1), T3 $(plant_get W_Consistency_T3)"

# Counted before the kill: the program polls every 50 ms and logs its first failed read as soon
# as the plant is gone.
[ "$(failed_reads W_Consistency_Degree)" = 0 ] || e2e_fail "failed reads before the plant died"

# --- The plant dies without a word; its process is reaped, as its service manager would.
kill -KILL "$E2E_PLANT_PID"
wait "$E2E_PLANT_PID" 2>/dev/null || true
# The first failed read of each of the three is logged; the ones that repeat it are counted, not
# logged every tick.
enough_failed_reads() {
  local v
  for v in W_Consistency_Degree GI_Mixer1_on G_Mixer1_Consistency_Display; do
    [ "$(failed_reads $v)" -ge 1 ] || return 1
  done
}
e2e_wait 10 enough_failed_reads || e2e_fail "the program logged no failed reads while the plant was away"
sleep 1
for v in W_Consistency_Degree GI_Mixer1_on G_Mixer1_Consistency_Display; do
  [ "$(failed_reads $v)" = 1 ] || e2e_fail "$(failed_reads $v) lines for the failed reads of $v in a second"
done
e2e_program_alive || e2e_fail "the program ended when the plant died"
e2e_window_viewable "$win" || e2e_fail "the window went away with the plant"
e2e_note "plant away: one line for each variable's failed reads"

# --- A new plant under the same name: the program attaches to it at its next read.
e2e_serve_plant "$E2E_TMP/plant.log"
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 60
plant_set W_Consistency_Degree 0
reads_stopped_failing() {
  local v
  for v in W_Consistency_Degree GI_Mixer1_on G_Mixer1_Consistency_Display; do
    e2e_log_messages | grep -q "^MemShReadVar $v reads again after [0-9]* failed reads\$" || return 1
  done
}
e2e_wait 10 reads_stopped_failing || e2e_fail "the reads still fail against the new plant"
e2e_program_alive || e2e_fail "the program ended"

# The degree read 0 (latch released) in the ticks above; the next class starts a run, whose marks
# carry the new plant's value (the shown value climbs from about 30 to 60 in 1.5 s).
plant_set W_Consistency_Degree 3
e2e_wait 10 text_not_empty W_Consistency_T3 || e2e_fail "the run on the new plant took no second time mark"
text_is W_Consistency_T3 "60°/2s" || e2e_fail "second time mark $(plant_get W_Consistency_T3), wanted 60°/2s"
plant_set W_Consistency_Degree 128
e2e_wait 10 text_not_empty W_Consistency_T2 || e2e_fail "the run on the new plant took no end mark"
[[ "$(plant_get W_Consistency_T2)" == 60°/*s ]] || e2e_fail "end mark $(plant_get W_Consistency_T2)"
# The simulator prints the texts it finds written within 100 ms.
e2e_wait 5 grep -q "W_Consistency_T3 60°/2s" "$E2E_TMP/plant.log" || e2e_fail "the new plant did not see the mark written"
e2e_note "second run on the new plant: T1 $(plant_get W_Consistency_T1), T3 60°/2s, T2 $(plant_get W_Consistency_T2)"

# The window still follows the mixer.
plant_set GI_Mixer1_on 0
e2e_wait 5 e2e_window_unmapped "$win" || e2e_fail "the window did not hide with the mixer"
plant_set GI_Mixer1_on 1
e2e_wait 5 e2e_window_viewable "$win" || e2e_fail "the window did not show with the mixer"

# --- A normal end: the plant link closes on the new plant.
e2e_close_window "$win"
e2e_wait_program_exit 10
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
e2e_log_messages | grep -qx "MemShClose 1" || e2e_fail "no MemShClose line"
e2e_log_messages | grep -q "^MemShOpen 1$" || e2e_fail "no MemShOpen line"
[ "$(e2e_log_messages | grep -c '^MemShOpen')" = 1 ] || e2e_fail "the program opened the link again"
if grep -qE "runtime error|AddressSanitizer|LeakSanitizer" "$E2E_TMP/program.out"; then
  cat "$E2E_TMP/program.out" >&2
  e2e_fail "a sanitizer report"
fi
e2e_note "PASS: the program followed the plant across its restart"
