#!/usr/bin/env bash
# The plant's segment truncated to nothing (`truncate -s 0`, as any process of the plant's group
# may do) under the program in a real X window, under the plant simulator serving it and under a
# `konsivo-plant watch`: nobody dies of SIGBUS. The simulator says so and exits 1; the program
# keeps running with its last values and logs failed reads (first code 11, then 2 while no plant
# serves); the watch reports the plant gone; a new simulator is read again without a restart.
#
#   bash segment_truncate_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: segment_truncate_test.sh BIN_DIR}"

e2e_start_x 1280x800
export LIBSH_SEGMENT=/konsivo-e2e-truncate-$$-$RANDOM
segment_file=/dev/shm/${LIBSH_SEGMENT#/}

failed_reads() {
  e2e_log_messages | grep -c "^# Error MemShReadVar ($1) [A-Za-z0-9_]*\$" || true
}
plant_ended() { ! kill -0 "$E2E_PLANT_PID" 2>/dev/null; }

e2e_program_folder Left=100 Top=100
e2e_serve_plant "$E2E_TMP/plant1.log"
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 30
e2e_run_program
e2e_wait_window Consistency
win=$E2E_WINDOW
"$E2E_BIN/konsivo-plant" watch >"$E2E_TMP/watch.log" 2>&1 &
WATCH_PID=$!
E2E_PIDS+=($WATCH_PID)
e2e_wait 5 grep -q "GI_Mixer1_on 1" "$E2E_TMP/watch.log" || e2e_fail "the watch did not start"
[ "$(e2e_log_messages | grep -c '^# Error MemShReadVar')" = 0 ] || e2e_fail "failed reads before the cut"

# --- The segment cut to nothing under all three.
[ -f "$segment_file" ] || e2e_fail "no segment at $segment_file"
truncate -s 0 "$segment_file"

e2e_wait 10 plant_ended || e2e_fail "the plant simulator kept serving a cut segment"
plant_code=0
wait "$E2E_PLANT_PID" || plant_code=$?
[ "$plant_code" = 1 ] || e2e_fail "the simulator ended with $plant_code, wanted 1 (not a signal)"
# Under the sanitizers a SIGBUS death also exits 1: the report tells it apart.
! grep -qE "AddressSanitizer|DEADLYSIGNAL" "$E2E_TMP/plant1.log" || e2e_fail "the simulator died: $(cat "$E2E_TMP/plant1.log")"
grep -q "was cut short under the plant" "$E2E_TMP/plant1.log" ||
  e2e_fail "the simulator did not say why it stopped: $(cat "$E2E_TMP/plant1.log")"

enough_failed_reads() { [ "$(failed_reads 11)" -ge 1 ] && [ "$(failed_reads 2)" -ge 1 ]; }
e2e_wait 10 enough_failed_reads || e2e_fail "the program logged no failed reads after the cut"
e2e_program_alive || e2e_fail "the program died of the cut segment"
kill -0 "$WATCH_PID" 2>/dev/null || e2e_fail "the watch died of the cut segment"
e2e_wait 5 grep -q "plant gone" "$E2E_TMP/watch.log" || e2e_fail "the watch did not report the plant gone"
# The last values stay: the mixer still reads as on, so the window stays shown.
e2e_window_viewable "$win" || e2e_fail "the window went away with the cut segment"
e2e_note "after the cut: $(failed_reads 11) read(s) with code 11, $(failed_reads 2) with code 2, simulator exit 1"

# --- A new simulator: the program reads again, without a restart.
e2e_serve_plant "$E2E_TMP/plant2.log"
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 60
reads_stopped_failing() {
  local v
  for v in W_Consistency_Degree GI_Mixer1_on G_Mixer1_Consistency_Display; do
    e2e_log_messages | grep -q "^MemShReadVar $v reads again after [0-9]* failed reads\$" || return 1
  done
}
e2e_wait 10 reads_stopped_failing || e2e_fail "the reads still fail against the new plant"
# The mixer as the new plant has it: off hides the window, on shows it again.
plant_set GI_Mixer1_on 0
e2e_wait 5 e2e_window_unmapped "$win" || e2e_fail "the window did not follow the new plant's mixer"
plant_set GI_Mixer1_on 1
e2e_wait 5 e2e_window_viewable "$win" || e2e_fail "the window did not show again with the new plant"
e2e_wait 5 grep -q "plant back" "$E2E_TMP/watch.log" || e2e_fail "the watch did not find the new plant"

e2e_close_window "$win"
e2e_wait_program_exit 10
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE"
e2e_log_messages | grep -qx "MemShClose 1" || e2e_fail "no MemShClose line"
[ "$(e2e_log_messages | grep -c '^MemShOpen')" = 1 ] || e2e_fail "the program opened the link again"
if grep -qE "runtime error|AddressSanitizer|LeakSanitizer" "$E2E_TMP/program.out" "$E2E_TMP/watch.log"; then
  cat "$E2E_TMP/program.out" "$E2E_TMP/watch.log" >&2
  e2e_fail "a sanitizer report"
fi
e2e_note "PASS: nobody died of the cut segment and the program read the new plant"
