#!/usr/bin/env bash
# The display goes away: the X server ends under the open window in the middle of a run, and the
# program ends through the window's steps that need no window (the place saved, status 3, the run
# record written), then through finalization (status 4), with exit code 69. Started without a
# display (DISPLAY unset, or naming no server), it ends the same way without a window and says
# why on stderr, instead of being aborted by the toolkit.
#
#   bash display_loss_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: display_loss_test.sh BIN_DIR}"

NoDisplayExitCode=69

# A run that starts two seconds in and has not ended when the display goes.
cat >"$E2E_TMP/one-run.scn" <<'SCN'
at 0 mixer on
at 0 consistency 0
at 2 degree 2
at 2 ramp 0 60 8
SCN
e2e_start_plant --scenario "$E2E_TMP/one-run.scn"
e2e_program_folder Left=130 Top=90
sed -i 's/^TimeControl1=10\r$/TimeControl1=2\r/' "$E2E_PROGRAM_DIR/konsivo.ini"
runs=$E2E_PROGRAM_DIR/data/runs

ini_position() {
  tr -d '\r' <"$E2E_PROGRAM_DIR/konsivo.ini" | sed -n '/^\[Position\]$/,/^\[/{/^Left=/p;/^Top=/p}' | tr '\n' ' '
}
status_is() { tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx "Status=$1"; }
# The log from the line after "***" on, without the attempt counts.
log_after_start() { e2e_log_messages | sed -n '/^\*\*\*$/,$p' | sed '1d; s/ *count (.*)//'; }

# --- The X server ends under the open window, in the middle of a run.
e2e_start_x 1280x800 --own
e2e_run_program
e2e_wait_window Consistency
# The operator's move: the place to be saved at the end.
xdotool windowmove "$E2E_WINDOW" 300 200
e2e_wait 5 e2e_window_at "$E2E_WINDOW" 300 200 || e2e_fail "the window did not move"
first_mark_sent() { grep -q ' W_Consistency_T1 [^"]' "$E2E_TMP/plant.log"; }
e2e_wait 20 first_mark_sent || e2e_fail "the run's first mark never reached the plant"
status_is 2 || e2e_fail "the status is not 2 while the window is open"

e2e_stop_x
e2e_wait_program_exit 15
[ "$E2E_EXIT_CODE" = "$NoDisplayExitCode" ] ||
  e2e_fail "exit code $E2E_EXIT_CODE after the display went (wanted $NoDisplayExitCode)"
got=$(log_after_start | sed 's/^\(# Display lost: \).*/\1/')
want=$(printf '%s\n' "# Display lost: " "Destroy" "Write status [3]" "finalization" "MemShClose 1" \
  "Write status [4]")
[ "$got" = "$want" ] || e2e_fail "after start-up the log reads:"$'\n'"$got"
status_is 4 || e2e_fail "the status is not 4"
[ "$(ini_position)" = "Left=300 Top=200 " ] || e2e_fail "[Position] reads $(ini_position)"
record=$(find "$runs" -name '*.csv' 2>/dev/null | head -n1)
[ -n "$record" ] || e2e_fail "the open run left no record"
grep -q '^T1,' "$record" || e2e_fail "the record lacks the run's first mark: $(cat "$record")"
[ -s "${record%.csv}.png" ] || e2e_fail "the record has no graph"
grep -qx 'konsivo: Display lost: the connection to :[0-9]* broke' "$E2E_TMP/program.out" ||
  e2e_fail "stderr reads: $(cat "$E2E_TMP/program.out")"
e2e_note "display lost: place, status 3, the run record, finalization, status 4, exit code 69"

# --- No display at start: DISPLAY unset, and DISPLAY naming a display no server serves.
free_display=:$(($(ls /tmp/.X11-unix 2>/dev/null | sed -n 's/^X//p' | sort -n | tail -n1) + 100))
for display in "" "$free_display"; do
  rm -rf "$runs"
  if [ -z "$display" ]; then
    (cd "$E2E_PROGRAM_DIR" && exec env -u DISPLAY ./konsivo.bin) >"$E2E_TMP/program.out" 2>&1 &
    reason="DISPLAY is not set"
  else
    (cd "$E2E_PROGRAM_DIR" && DISPLAY=$display exec ./konsivo.bin) >"$E2E_TMP/program.out" 2>&1 &
    reason="cannot open display $display"
  fi
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
  e2e_wait_program_exit 15
  [ "$E2E_EXIT_CODE" = "$NoDisplayExitCode" ] || e2e_fail "exit code $E2E_EXIT_CODE ($reason)"
  got=$(log_after_start)
  want=$(printf '%s\n' "# No display: $reason" "finalization" "MemShClose 1" "Write status [4]")
  [ "$got" = "$want" ] || e2e_fail "after start-up the log reads:"$'\n'"$got"
  status_is 4 || e2e_fail "the status is not 4 ($reason)"
  [ "$(cat "$E2E_TMP/program.out")" = "konsivo: No display: $reason" ] ||
    e2e_fail "stderr reads: $(cat "$E2E_TMP/program.out")"
  [ "$(ini_position)" = "Left=300 Top=200 " ] || e2e_fail "[Position] changed: $(ini_position)"
  e2e_note "no display ($reason): finalization, status 4, one line on stderr, exit code 69"
done
echo "PASS"
