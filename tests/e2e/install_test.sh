#!/usr/bin/env bash
# The installed program folder on its own: `cmake --install` into a fresh prefix lays out the
# program, its library, the plant simulator, commented example settings files, the scenarios, a
# desktop entry and a systemd user unit; the installed program, started the way the desktop entry
# starts it and with no library path from outside, runs against the installed simulator, and ends
# in order on SIGTERM and on a window close; a second install keeps the operator's settings.
#
#   bash install_test.sh BIN_DIR      (BIN_DIR is <build>/bin; <build> is installed)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
bin_dir=${1:?usage: install_test.sh BIN_DIR}
build_dir=$(cd "$bin_dir/.." && pwd)

source "$here/lib.sh"
e2e_init "$bin_dir"
for t in readelf ldd xdotool xwininfo; do
  command -v "$t" >/dev/null || e2e_fail "$t is not installed"
done

# Nothing of the build may be found from outside the folder.
unset LD_LIBRARY_PATH
prefix=$E2E_TMP/installed\ konsivo
"${CMAKE_COMMAND:-cmake}" --install "$build_dir" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  { cat "$E2E_TMP/install.log" >&2; e2e_fail "cmake --install failed"; }
E2E_BIN=$prefix
E2E_PROGRAM_DIR=$prefix

# --- The layout.
for f in konsivo.bin libsh.so konsivo-plant konsivo.ini konsivo-settings.ini konsivo.ini.example \
         konsivo-settings.ini.example konsivo.desktop konsivo.service; do
  [ -f "$prefix/$f" ] || e2e_fail "$f is not installed"
done
for f in konsivo.bin konsivo-plant; do
  [ -x "$prefix/$f" ] || e2e_fail "$f is not executable"
  readelf -d "$prefix/$f" | grep -E '\((RUNPATH|RPATH)\)' | grep -qF '[$ORIGIN]' ||
    e2e_fail "$f does not look for its libraries beside itself: $(readelf -d "$prefix/$f" | grep -E 'RUNPATH|RPATH')"
  resolved=$(ldd "$prefix/$f" | sed -n 's/^[[:space:]]*libsh\.so => \(.*\) (0x[0-9a-f]*)$/\1/p')
  [ "$resolved" = "$prefix/libsh.so" ] || e2e_fail "$f finds libsh.so at '$resolved', not beside itself"
done
e2e_note "konsivo.bin and konsivo-plant find libsh.so beside them (RUNPATH \$ORIGIN)"

expected_scenarios=$(cd "$source_dir/tools/scenarios" 2>/dev/null && ls -- *.scn 2>/dev/null || true)
installed_scenarios=$(cd "$prefix/scenarios" 2>/dev/null && ls -- *.scn 2>/dev/null || true)
[ -n "$installed_scenarios" ] || e2e_fail "no scenarios installed"
[ "$installed_scenarios" = "$expected_scenarios" ] ||
  e2e_fail "installed scenarios differ from tools/scenarios: $installed_scenarios"
for f in "$prefix"/scenarios/*.scn; do
  "$prefix/konsivo-plant" check "$f" >/dev/null 2>"$E2E_TMP/check.err" ||
    e2e_fail "the installed simulator refuses $(basename "$f"): $(cat "$E2E_TMP/check.err")"
done
e2e_note "every scenario of tools/scenarios is installed and accepted by the installed simulator"

# keys_of FILE: "section/key" of every entry; commented_keys: those with a comment just above.
keys_of() {
  tr -d '\r' <"$1" | awk '/^\[/ {s = substr($0, 2, index($0, "]") - 2); next}
                          /^[^;].*=/ {print s "/" substr($0, 1, index($0, "=") - 1)}'
}
uncommented_keys() {
  tr -d '\r' <"$1" | awk '/^\[/ {prev = $0; next}
                          /^[^;].*=/ && prev !~ /^;/ {print substr($0, 1, index($0, "=") - 1)}
                          {prev = $0}'
}
want_main="General/StatusFilePath General/SettingsPath S_Consistency/S1 S_Consistency/S2 S_Consistency/S3
S_Consistency/S4 S_Consistency/S5 S_Consistency/TimeControl1 S_Consistency/TimeControl2
S_Consistency/CountFile Position/Left Position/Top"
want_settings=$(for i in 1 2 3 4 5 6 7 8; do echo "Consist/V$i"; done; for i in 1 2 3 4 5 6 7 8; do echo "Consist/R$i"; done)
for pair in "konsivo.ini:$want_main" "konsivo-settings.ini:$want_settings"; do
  file=${pair%%:*}
  got=$(keys_of "$prefix/$file" | sort)
  want=$(echo ${pair#*:} | tr ' ' '\n' | sort)
  [ "$got" = "$want" ] || e2e_fail "$file holds the keys"$'\n'"$got"$'\n'"wanted"$'\n'"$want"
  missing=$(uncommented_keys "$prefix/$file")
  [ -z "$missing" ] || e2e_fail "$file: no comment above $missing"
  cmp -s "$prefix/$file" "$prefix/$file.example" || e2e_fail "$file differs from its example"
done
e2e_note "example settings files hold every key, each with its comment"

desktop_value() { sed -n "s/^$1=//p" "$prefix/konsivo.desktop"; }
[ "$(desktop_value Exec)" = "\"$prefix/konsivo.bin\"" ] || e2e_fail "desktop Exec is $(desktop_value Exec)"
[ "$(desktop_value Path)" = "$prefix" ] || e2e_fail "desktop Path is $(desktop_value Path)"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/konsivo.desktop" || e2e_fail "the desktop entry does not validate"
fi
unit_has() { grep -qxF "$1" "$prefix/konsivo.service" || e2e_fail "the unit lacks the line $1"; }
unit_has "WorkingDirectory=$prefix"
unit_has "ExecStart=\"$prefix/konsivo.bin\""
unit_has "KillSignal=SIGTERM"
unit_has "Restart=on-failure"
# Paced restarts with no start limit: a unit started before the display is up comes up with it.
unit_has "RestartSec=5"
unit_has "StartLimitIntervalSec=0"
unit_has "PartOf=graphical-session.target"
unit_has "WantedBy=graphical-session.target"
if command -v systemd-analyze >/dev/null; then
  # The unit as a file of its own, where the checker can read it whatever the prefix holds.
  cp "$prefix/konsivo.service" "$E2E_TMP/konsivo-install-check.service"
  out=$(systemd-analyze verify "$E2E_TMP/konsivo-install-check.service" 2>&1) || true
  if grep -qiE 'konsivo-install-check.service:|unknown|invalid|ignoring' <<<"$out"; then
    e2e_fail "systemd-analyze finds fault with the unit: $out"
  fi
fi
e2e_note "desktop entry and user unit start $prefix/konsivo.bin in its folder"

# --- The installed program against the installed simulator.
e2e_start_x
e2e_start_plant
plant_set GI_Mixer1_on 1

# Started as the desktop entry says: in its Path, with its Exec.
exec_path=$(desktop_value Exec)
exec_path=${exec_path#\"}
exec_path=${exec_path%\"}
start_installed() {
  # The last run's log and status must not pass for this run's.
  rm -f "$prefix/data/konsivo.log" "$prefix/data/konsivo.sta"
  (cd "$(desktop_value Path)" && exec "$exec_path") >"$E2E_TMP/program.out" 2>&1 &
  E2E_PROGRAM_PID=$!
  E2E_PIDS+=($E2E_PROGRAM_PID)
}
log_has() { [ -f "$prefix/data/konsivo.log" ] && e2e_log_messages | grep -qxF "$1"; }
status_is() { tr -d '\r' <"$prefix/data/konsivo.sta" 2>/dev/null | grep -qx "Status=$1"; }
wait_running() {
  e2e_wait 30 log_has "***" || e2e_fail "the log never reached ***"
  status_is 2 || e2e_fail "status is not 2 while running"
  e2e_wait 20 bash -c '[ -n "$(xdotool search --name "^Consistency\$" 2>/dev/null)" ]' ||
    e2e_fail "no window titled Consistency"
  win=$(e2e_window Consistency)
  e2e_wait 10 e2e_window_viewable "$win" || e2e_fail "the window is not shown with the mixer on"
}
wait_ended_in_order() {
  e2e_wait 20 bash -c "! kill -0 $E2E_PROGRAM_PID" || e2e_fail "the program did not end after $1"
  local rc=0
  wait "$E2E_PROGRAM_PID" || rc=$?
  [ "$rc" = 0 ] || e2e_fail "exit code $rc after $1"
  local got want
  got=$(e2e_log_messages | sed -n '/^Destroy$/,$p' | sed 's/ *count (.*)//')
  want=$(printf '%s\n' "Destroy" "Write status [3]" "finalization" "MemShClose 1" "Write status [4]")
  [ "$got" = "$want" ] || e2e_fail "after $1 the end of the log reads:"$'\n'"$got"
  status_is 4 || e2e_fail "status is not 4 after $1"
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_TMP/program.out"; then
    cat "$E2E_TMP/program.out" >&2
    e2e_fail "sanitizer report after $1"
  fi
}

start_installed
wait_running
e2e_note "the installed program runs: log at ***, status 2, window shown"
kill -TERM "$E2E_PROGRAM_PID"
wait_ended_in_order SIGTERM
e2e_note "SIGTERM: Destroy, status 3, finalization, MemShClose 1, status 4, exit code 0"

start_installed
wait_running
e2e_close_window "$win"
wait_ended_in_order "the window's close"
starts=2
e2e_note "window close: the same orderly end"

# The program wrote into its settings file; the comments of the example are all still there.
count=$(tr -d '\r' <"$prefix/konsivo.ini" | sed -n 's/^CountFile=//p')
[ "$count" = "$starts" ] || e2e_fail "CountFile is '$count' after $starts starts"
diff <(grep '^;' "$prefix/konsivo.ini.example") <(grep '^;' "$prefix/konsivo.ini") >/dev/null ||
  e2e_fail "the program's writes lost comments of konsivo.ini"

# --- Installing again keeps what the operator's program wrote.
"${CMAKE_COMMAND:-cmake}" --install "$build_dir" --prefix "$prefix" >"$E2E_TMP/install2.log" 2>&1 ||
  { cat "$E2E_TMP/install2.log" >&2; e2e_fail "the second cmake --install failed"; }
count=$(tr -d '\r' <"$prefix/konsivo.ini" | sed -n 's/^CountFile=//p')
[ "$count" = "$starts" ] || e2e_fail "a second install replaced konsivo.ini (CountFile '$count')"
cmp -s "$source_dir/packaging/konsivo.ini" "$prefix/konsivo.ini.example" || e2e_fail "the example was not renewed"
e2e_note "a second install keeps konsivo.ini and renews the examples"
echo "PASS"
