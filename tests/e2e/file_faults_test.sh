#!/usr/bin/env bash
# The real program under file faults while it runs, each in a start of its own:
#   1. the status file's directory vanishes: every later status costs ten attempts and is logged
#      as unwritten; the shutdown goes on and the exit code is 0;
#   2. the main INI file cannot be written at the close (immutable, or as root a mode that grants
#      write to nobody): the error box names it, the rest of the window's end is skipped, the
#      finalization runs, exit code 0, the file unchanged;
#   3. the data directory is removed: log lines are lost, the window goes on following the plant;
#      at the close the work file cannot be written: error box, then the run-time error;
#   4. the disk fills up (the program folder on a small tmpfs): lines are lost whole and counted,
#      and once space is back the next line carries the count;
#   5. the main INI file cannot be written at a stop by SIGTERM (the unit's stop at logoff or
#      shutdown): no box waits for a click; the error is logged, the end goes on, well inside the
#      unit's stop timeout.
# In every case the program keeps following the plant until it is closed.
#
#   bash file_faults_test.sh BIN_DIR     (cases 2 and 4 need root: chattr, root's rights, mount)
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: file_faults_test.sh BIN_DIR}"

e2e_start_x 1280x800
e2e_start_plant
plant_set GI_Mixer1_on 1
plant_set G_Mixer1_Consistency_Display 40

WIN=
log_file() { echo "$E2E_PROGRAM_DIR/data/konsivo.log"; }
start_program() {
  e2e_run_program
  e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
    e2e_fail "no window titled Consistency"
  WIN=$(e2e_window Consistency)
  e2e_wait 10 e2e_window_viewable "$WIN" || e2e_fail "the window is not shown"
  e2e_wait 10 grep -q '\*\*\*' "$(log_file)" || e2e_fail "start-up did not end"
}
# The program still polls: the window hides and shows with the mixer.
still_polling() {
  plant_set GI_Mixer1_on 0
  e2e_wait 5 e2e_window_unmapped "$WIN" || e2e_fail "$1: the window no longer follows the mixer"
  plant_set GI_Mixer1_on 1
  e2e_wait 5 e2e_window_viewable "$WIN" || e2e_fail "$1: the window no longer follows the mixer"
}
# The log's messages from "Destroy" on, without the attempt counts' blanks squeezed.
log_end() { e2e_log_messages | sed -n '/^Destroy$/,$p'; }
expect_lines() {
  local got want
  got=$(log_end)
  want=$(printf '%s\n' "${@:2}")
  [ "$got" = "$want" ] || e2e_fail "$1: the log ends with:"$'\n'"$got"$'\n'"--- wanted:"$'\n'"$want"
}
# The error box (title Konsivo) with its text; dismissed with the window manager's close.
error_box_says() {
  e2e_wait 10 bash -c '[ -n "$(xdotool search --onlyvisible --name "^Konsivo\$" 2>/dev/null)" ]' ||
    e2e_fail "$1: no error box"
  ERROR_BOX=$(xdotool search --onlyvisible --name '^Konsivo$' | head -n1)
}
dismiss_error_box() { e2e_close_window "$ERROR_BOX"; }
no_sanitizer_report() {
  if grep -qE "runtime error:|AddressSanitizer|LeakSanitizer" "$E2E_TMP/program.out"; then
    cat "$E2E_TMP/program.out" >&2
    e2e_fail "$1: a sanitizer report"
  fi
}
ws() { printf 'Write status [%s]              count (%s)' "$1" "$2"; }

# --- 1. The status directory vanishes.
e2e_program_folder Left=100 Top=100
start_program
rm -rf "$E2E_PROGRAM_DIR/status"
still_polling "status directory gone"
t0=$SECONDS
e2e_close_window "$WIN"
e2e_wait_program_exit 10
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "status directory gone: exit code $E2E_EXIT_CODE"
[ $((SECONDS - t0)) -ge 2 ] || e2e_fail "status directory gone: the twenty attempts took under 2 s"
expect_lines "status directory gone" "Destroy" "$(ws 3 10)" "# unwritten status" "finalization" \
  "MemShClose 1" "$(ws 4 10)" "#  unwritten status"
[ ! -e "$E2E_PROGRAM_DIR/data/konsivo.wrk" ] || e2e_fail "status directory gone: a work file was left"
no_sanitizer_report "status directory gone"
e2e_note "1. status directory gone: ten attempts at status 3 and 4, both logged unwritten, exit 0"

# --- 2. The main INI file cannot be written when the place is saved.
if [ "$(id -u)" = 0 ] && rm -rf "$E2E_PROGRAM_DIR" && e2e_program_folder Left=100 Top=100 &&
  chattr +i "$E2E_PROGRAM_DIR/konsivo.ini" 2>/dev/null && chattr -i "$E2E_PROGRAM_DIR/konsivo.ini"; then
  start_program
  ini_before=$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")
  chattr +i "$E2E_PROGRAM_DIR/konsivo.ini"
  trap 'chattr -i "$E2E_PROGRAM_DIR/konsivo.ini" 2>/dev/null || true; e2e_cleanup' EXIT
  still_polling "read-only INI"
  e2e_close_window "$WIN"
  error_box_says "read-only INI"
  e2e_wait 2 bash -c "! kill -0 $E2E_PROGRAM_PID" && e2e_fail "read-only INI: the program ended under its error box"
  dismiss_error_box
  e2e_wait_program_exit 10
  chattr -i "$E2E_PROGRAM_DIR/konsivo.ini"
  trap e2e_cleanup EXIT
  [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "read-only INI: exit code $E2E_EXIT_CODE"
  # Status 3 is skipped with the rest of the window's end; the finalization runs whole.
  expect_lines "read-only INI" "Destroy" "finalization" "MemShClose 1" "$(ws 4 1)"
  [ "$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")" = "$ini_before" ] || e2e_fail "read-only INI: the file changed"
  tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx 'Status=4' || e2e_fail "read-only INI: status is not 4"
  no_sanitizer_report "read-only INI"
  e2e_note "2. immutable main INI file at the close: error box, status 3 skipped, finalization, exit 0"
else
  e2e_note "2. skipped: chattr +i needs root and a file system that supports it"
fi

# --- 2b. The same with the mode: write granted to nobody is read-only for root too.
if [ "$(id -u)" = 0 ]; then
  rm -rf "$E2E_PROGRAM_DIR"
  e2e_program_folder Left=100 Top=100
  start_program
  ini_before=$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")
  chmod 444 "$E2E_PROGRAM_DIR/konsivo.ini"
  e2e_close_window "$WIN"
  error_box_says "mode 444 INI"
  dismiss_error_box
  e2e_wait_program_exit 10
  [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "mode 444 INI: exit code $E2E_EXIT_CODE"
  expect_lines "mode 444 INI" "Destroy" "finalization" "MemShClose 1" "$(ws 4 1)"
  [ "$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")" = "$ini_before" ] || e2e_fail "mode 444 INI: the file changed"
  [ "$(stat -c %a "$E2E_PROGRAM_DIR/konsivo.ini")" = 444 ] || e2e_fail "mode 444 INI: the mode changed"
  no_sanitizer_report "mode 444 INI"
  e2e_note "2b. main INI file of mode 444 at the close, run as root: error box, status 3 skipped, exit 0"
else
  e2e_note "2b. skipped: what a mode stops is only a question for root"
fi

# --- 3. The data directory is removed while the program runs.
rm -rf "$E2E_PROGRAM_DIR"
e2e_program_folder Left=100 Top=100
start_program
rm -rf "$E2E_PROGRAM_DIR/data"
"$E2E_BIN/konsivo-plant" offline G_Mixer1_Consistency_Display >/dev/null
still_polling "data directory gone"
[ ! -e "$(log_file)" ] || e2e_fail "data directory gone: the log came back"
[ ! -e "$E2E_PROGRAM_DIR/data" ] || e2e_fail "data directory gone: it came back"
e2e_close_window "$WIN"
error_box_says "data directory gone"
dismiss_error_box
e2e_wait_program_exit 10
# The work file's write is the error nothing handles: at status 3 the box, at status 4 the
# run-time error.
[ "$E2E_EXIT_CODE" != 0 ] || e2e_fail "data directory gone: exit code 0 after the run-time error"
grep -q "^Runtime error" "$E2E_TMP/program.out" || e2e_fail "data directory gone: no run-time error report"
tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx 'Status=2' || e2e_fail "data directory gone: status is not 2"
no_sanitizer_report "data directory gone"
e2e_note "3. data directory gone: polling went on; at the close the error box, then exit $E2E_EXIT_CODE"

# --- 4. A full disk.
if [ "$(id -u)" = 0 ]; then
  rm -rf "$E2E_PROGRAM_DIR"
  e2e_program_folder Left=100 Top=100
  disk=$E2E_TMP/disk
  mkdir -p "$disk"
  need=$(du -sk "$E2E_PROGRAM_DIR" | cut -f1)
  if mount -t tmpfs -o size=$((need + 256))k konsivo-e2e "$disk" 2>/dev/null; then
    trap 'umount -l "$disk" 2>/dev/null || true; e2e_cleanup' EXIT
    cp -a "$E2E_PROGRAM_DIR/." "$disk/"
    rm -rf "$E2E_PROGRAM_DIR"
    E2E_PROGRAM_DIR=$disk
    sed -i "s#$E2E_TMP/program#$disk#g" "$disk/konsivo.ini"
    start_program
    "$E2E_BIN/konsivo-plant" online G_Mixer1_Consistency_Display >/dev/null
    dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
    head -c 4096 /dev/zero >>"$disk/filler" 2>/dev/null || true
    # Reads that fail and work again, two lines each time: the log's last block takes a few,
    # then it stops growing.
    log_stopped_growing() {
      local a
      a=$(stat -c %s "$(log_file)")
      "$E2E_BIN/konsivo-plant" offline G_Mixer1_Consistency_Display >/dev/null
      sleep 0.15
      "$E2E_BIN/konsivo-plant" online G_Mixer1_Consistency_Display >/dev/null
      sleep 0.15
      [ "$(stat -c %s "$(log_file)")" = "$a" ]
    }
    e2e_wait 60 log_stopped_growing || e2e_fail "full disk: the log kept growing on a full disk"
    lines_before=$(wc -l <"$(log_file)")
    still_polling "full disk"
    rm -f "$disk/filler"
    "$E2E_BIN/konsivo-plant" offline G_Mixer1_Consistency_Display >/dev/null
    e2e_wait 5 bash -c "tail -n1 '$(log_file)' | grep -q '^[1-9][0-9]* - .*MemShReadVar'" ||
      e2e_fail "full disk: no line with a count of lost lines after the space came back"
    "$E2E_BIN/konsivo-plant" online G_Mixer1_Consistency_Display >/dev/null
    lost=$(tail -n1 "$(log_file)" | cut -d' ' -f1)
    # Whole lines only: every line after the first ends in CR LF and has the count and time.
    bad=$(sed -n '2,$p' "$(log_file)" | grep -cvP '^\d+ - \d\d:\d\d:\d\d\.\d\d\d - .*\r$' || true)
    [ "$bad" = 0 ] || e2e_fail "full disk: $bad broken lines in the log"
    e2e_close_window "$WIN"
    e2e_wait_program_exit 10
    [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "full disk: exit code $E2E_EXIT_CODE"
    expect_lines "full disk" "Destroy" "$(ws 3 1)" "finalization" "MemShClose 1" "$(ws 4 1)"
    no_sanitizer_report "full disk"
    e2e_note "4. full disk: $lost lines lost whole and counted ($lines_before lines before), then logging went on"
  else
    e2e_note "4. skipped: cannot mount a tmpfs"
  fi
else
  e2e_note "4. skipped: mounting a tmpfs needs root"
fi

# --- 5. A stop by SIGTERM while the main INI file cannot be written.
if [ "$(id -u)" = 0 ]; then
  umount -l "$E2E_TMP/disk" 2>/dev/null || true
  trap e2e_cleanup EXIT
  E2E_PROGRAM_DIR=$E2E_TMP/program
  rm -rf "$E2E_PROGRAM_DIR"
  e2e_program_folder Left=100 Top=100
  start_program
  ini_before=$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")
  chmod 444 "$E2E_PROGRAM_DIR/konsivo.ini"
  t0=$(date +%s%N)
  kill -TERM "$E2E_PROGRAM_PID"
  # Status 4's one copy and the window's end take well under a second; a box would wait for ever.
  e2e_wait 5 bash -c "! kill -0 $E2E_PROGRAM_PID" || {
    xdotool search --onlyvisible --name '^Konsivo$' >/dev/null 2>&1 && e2e_fail "SIGTERM: an error box waits for a click"
    e2e_fail "SIGTERM: the program did not end within 5 s"
  }
  took=$(( ($(date +%s%N) - t0) / 1000000 ))
  e2e_wait_program_exit 5
  [ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "SIGTERM: exit code $E2E_EXIT_CODE"
  expect_lines "SIGTERM" "Destroy" "# Unable to write to $E2E_PROGRAM_DIR/konsivo.ini" "finalization" \
    "MemShClose 1" "$(ws 4 1)"
  [ "$(md5sum <"$E2E_PROGRAM_DIR/konsivo.ini")" = "$ini_before" ] || e2e_fail "SIGTERM: the file changed"
  tr -d '\r' <"$E2E_PROGRAM_DIR/status/konsivo.sta" | grep -qx 'Status=4' || e2e_fail "SIGTERM: status is not 4"
  no_sanitizer_report "SIGTERM"
  e2e_note "5. SIGTERM with the main INI file unwritable: no box, error logged, status 4, exit 0 after $took ms"
else
  e2e_note "5. skipped: what a mode stops is only a question for root"
fi
e2e_note "PASS"
