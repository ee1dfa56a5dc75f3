#!/usr/bin/env bash
# konsivo-bridge between a Modbus TCP server that nobody here wrote (pymodbus, holding the PLC's
# registers) and the real program: a bad mapping is refused with its line; a PLC away at the
# start leaves every variable offline until it comes; a run played on the server's registers
# (mixer on, class 2, a consistency ramp, 128) brings the three mark texts into its registers,
# with the server killed and restarted mid-run and the mark taken meanwhile written when it is
# back; two marks written while it is away give the PLC the latest only; a PLC slower than the
# poll; an address the PLC does not have is one offline variable, logged once.
#
#   bash bridge_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: bridge_test.sh BIN_DIR}"
[ -x "$E2E_BIN/konsivo-bridge" ] || e2e_fail "$E2E_BIN/konsivo-bridge has not been built"
# Debian's python3 with Debian's pymodbus, whatever else the PATH holds.
python=/usr/bin/python3
"$python" -c 'import pymodbus' 2>/dev/null || e2e_fail "python3-pymodbus is not installed"
e2e_note "pymodbus $("$python" -c 'import pymodbus; print(pymodbus.__version__)')"

server_script=$E2E_LIB_DIR/modbus_server.py
export LIBSH_SEGMENT=/konsivo-e2e-bridge-$$-$RANDOM
plant() { "$E2E_BIN/konsivo-plant" "$@"; }

# --- The PLC: one server at a time, its commands through a FIFO on fd 7, its output appended to
# server.out, its registers kept in a state file across restarts.
server_out=$E2E_TMP/server.out
: >"$server_out"
# srv_start [PORT]: starts the server (on PORT, or a free one) and waits until it takes
# connections; SERVER_PORT, SERVER_PID.
srv_start() {
  local fifo=$E2E_TMP/server.ctl listening
  rm -f "$fifo"
  mkfifo "$fifo"
  listening=$(grep -c '^listening ' "$server_out" || true)
  "$python" "$server_script" ${1:+--port "$1"} --state "$E2E_TMP/plc.state" \
    --text 200:32 --text 232:32 --text 264:32 <"$fifo" >>"$server_out" 2>>"$E2E_TMP/server.err" &
  SERVER_PID=$!
  E2E_PIDS+=($SERVER_PID)
  exec 7>"$fifo"
  e2e_wait 20 bash -c "[ \$(grep -c '^listening ' '$server_out') -gt $listening ]" ||
    { cat "$E2E_TMP/server.err" >&2; e2e_fail "the Modbus server did not come up"; }
  SERVER_PORT=$(awk '/^listening / {p = $2} END {print p}' "$server_out")
}
# srv_kill: the PLC goes away at once (its connections reset, nothing said).
srv_kill() {
  kill -KILL "$SERVER_PID"
  wait "$SERVER_PID" 2>/dev/null || true
  exec 7>&-
}
srv() { printf '%s\n' "$*" >&7; }

# --- The bridge.
bridge_log=$E2E_TMP/bridge.log
: >"$bridge_log"
bridge_start() {
  "$E2E_BIN/konsivo-bridge" --config "$1" >>"$bridge_log" 2>&1 &
  BRIDGE_PID=$!
  E2E_PIDS+=($BRIDGE_PID)
}
bridge_lines() { grep -c -- "$1" "$bridge_log" || true; }
# var_state NAME: "online VALUE" or "offline VALUE" as the bridge serves it.
var_state() {
  plant list 2>/dev/null | awk -v n="$1" '$1 == n {
    off = ($NF == "(offline)"); v = $4; print (off ? "offline" : "online") " " v }'
}
var_is() { [ "$(var_state "$1")" = "$2" ]; }
offline_count() { plant list 2>/dev/null | grep -c '(offline)$' || true; }
offline_are() { [ "$(offline_count)" = "$1" ]; }
# log_has TEXT: the bridge has said TEXT; out_has PATTERN: the server printed a line matching it.
log_has() { grep -qF -- "$1" "$bridge_log"; }
out_has() { grep -q -- "$1" "$server_out"; }

# The example mapping of the package on the server's port, which the tests below change.
mapping() {
  sed "s#modbus-tcp://127.0.0.1:502#modbus-tcp://127.0.0.1:$1#" \
    "$E2E_LIB_DIR/../../packaging/konsivo-bridge.example.ini"
}

# --- A bad mapping: one line with the file, the line and the key; exit 2; nothing served.
mapping 1502 | sed 's/^form = float32$/form = float64/' >"$E2E_TMP/bad.ini"
bad_line=$(grep -n '^form = float64$' "$E2E_TMP/bad.ini" | cut -d: -f1)
rc=0
"$E2E_BIN/konsivo-bridge" --config "$E2E_TMP/bad.ini" >"$E2E_TMP/bad.out" 2>&1 || rc=$?
[ $rc = 2 ] || e2e_fail "a bad mapping ended with $rc, not 2"
[ "$(cat "$E2E_TMP/bad.out")" = "konsivo-bridge: $E2E_TMP/bad.ini:$bad_line: [G_Mixer1_Consistency_Display] form: takes int16, uint16 or float32, not \"float64\"" ] ||
  e2e_fail "a bad mapping said: $(cat "$E2E_TMP/bad.out")"
! plant list >/dev/null 2>&1 || e2e_fail "a bad mapping served the segment"
e2e_note "a bad mapping: exit 2, $(cat "$E2E_TMP/bad.out")"

# --- The PLC away at the start: every variable offline, tried again until it comes.
port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# Reconnects every 0.4 s at most: the run below has the PLC back within a second of its
# restart, on a loaded machine too.
mapping "$port" | sed 's/^reconnect_min_ms = .*/reconnect_min_ms = 200/; s/^reconnect_max_ms = .*/reconnect_max_ms = 400/' \
  >"$E2E_TMP/bridge.ini"
grep -qx 'reconnect_max_ms = 400' "$E2E_TMP/bridge.ini" || e2e_fail "the test's mapping was not made"
bridge_start "$E2E_TMP/bridge.ini"
e2e_wait 10 plant list || e2e_fail "the bridge does not serve the segment"
e2e_wait 5 log_has "cannot reach 127.0.0.1:$port unit 1" ||
  e2e_fail "the bridge did not tell that the PLC is away: $(cat "$bridge_log")"
[ "$(offline_count)" = 10 ] || e2e_fail "with the PLC away $(offline_count) variables are offline, not 10"
sleep 1.5
[ "$(bridge_lines 'cannot reach')" = 1 ] || e2e_fail "the PLC staying away was told more than once"

# konsivo-plant watch follows the bridge's segment as any plant's. Started itself, not through
# a function, so that the id the cleanup ends is the watcher's own.
"$E2E_BIN/konsivo-plant" watch --interval 20 >"$E2E_TMP/watch.out" 2>&1 </dev/null &
watch_pid=$!
E2E_PIDS+=($watch_pid)
srv_start "$port"
srv coil 0 1
srv float 1 45
srv text 10 32 A-4711
srv text 42 32 Beton C25/30
srv text 74 32 läuft
srv text 106 32 2,5 m³
e2e_wait 10 var_is G_Mixer1_Consistency_Display "online 45" ||
  e2e_fail "the consistency did not come from the PLC: $(var_state G_Mixer1_Consistency_Display)"
[ "$(bridge_lines 'connected to')" = 1 ] || e2e_fail "the bridge did not tell once that it connected"
# The texts come in a request of their own, which may still be on its way when the consistency
# has come.
texts_are() {
  [ "$(plant get G_Mixer1_Batch_Volume)" = "2,5 m³" ] && [ "$(plant get G_Mixer1_Recipe_Code)" = "Beton C25/30" ]
}
e2e_wait 2 texts_are || e2e_fail "the batch volume read $(plant get G_Mixer1_Batch_Volume), the recipe $(plant get G_Mixer1_Recipe_Code)"
e2e_wait 5 offline_are 0 ||
  e2e_fail "variables still offline with the PLC there: $(plant list)"
e2e_wait 5 grep -qx '[0-9.]* G_Mixer1_Consistency_Display 45' "$E2E_TMP/watch.out" ||
  e2e_fail "konsivo-plant watch did not see the consistency come: $(cat "$E2E_TMP/watch.out")"
grep -qx '[0-9.]* G_Mixer1_Consistency_Display online' "$E2E_TMP/watch.out" ||
  e2e_fail "konsivo-plant watch did not see the consistency come online"
kill "$watch_pid"
wait "$watch_pid" 2>/dev/null || true
e2e_note "the PLC away at the start: all offline, one line; then connected, every variable online (watch saw it)"

# --- A run of the real program on the server's registers, the server killed and restarted.
e2e_start_x 1280x800
e2e_program_folder "Left=100" "Top=100"
sed -i 's/^TimeControl1=10\r$/TimeControl1=3\r/; s/^TimeControl2=20\r$/TimeControl2=8\r/' \
  "$E2E_PROGRAM_DIR/konsivo.ini"
e2e_run_program
e2e_wait_window Consistency
sleep 1.5  # the shown value climbs to 45

now() { date +%s.%N; }
# at SECONDS: sleeps until SECONDS after the run's start.
at() { sleep "$(awk -v s="$run_start" -v t="$1" -v n="$(now)" 'BEGIN {d = s + t - n; print (d > 0 ? d : 0)}')"; }
srv hr 0 2
run_start=$(now)
e2e_wait 5 out_has '^text 200 $' ||
  e2e_fail "the run start's empty texts did not reach the PLC: $(cat "$server_out")"
at 1
srv_kill
e2e_wait 5 log_has 'lost the connection' || e2e_fail "the bridge did not notice the PLC go"
e2e_wait 2 offline_are 10 ||
  e2e_fail "with the PLC gone $(offline_count) variables are offline, not 10"
# Time mark 1 comes at 3 s, while the PLC is away.
e2e_wait 5 log_has 'W_Consistency_T1 "45°/3s" waits for the PLC' ||
  e2e_fail "the first time mark did not wait for the PLC: $(cat "$bridge_log")"
at 3.3
srv_start "$port"
e2e_wait 5 out_has '^text 200 45°/3s$' ||
  e2e_fail "the mark taken while the PLC was away did not reach it when it was back"
# A ramp to 65 for time mark 2 at 8 s, then 85 before the end.
for v in 49 53 57 61 65; do srv float 1 $v; sleep 0.1; done
at 9
srv float 1 85
at 11.5
srv hr 0 128
e2e_wait 5 out_has '^text 232 85°/' || e2e_fail "the end mark did not reach the PLC"
srv hr 0 0
grep -q '^text 264 65°/8s$' "$server_out" || e2e_fail "the second time mark did not reach the PLC: $(cat "$server_out")"
end_text=$(awk '$1 == "text" && $2 == 232 && $3 != "" {t = $3} END {print t}' "$server_out")
[[ $end_text =~ ^85°/(11|12)s$ ]] || e2e_fail "the end mark read $end_text"
[ "$(bridge_lines 'lost the connection')" = 1 ] || e2e_fail "one lost connection told $(bridge_lines 'lost the connection') times"
[ "$(bridge_lines 'connected to')" = 2 ] || e2e_fail "a reconnect was not told once"
e2e_program_alive || e2e_fail "the program ended"
e2e_note "run: 45°/3s (taken while the PLC was away), 65°/8s, $end_text in the PLC's registers"

# --- Two marks written while the PLC is away: it gets the latest only.
srv_kill
e2e_wait 5 offline_are 10 || e2e_fail "the PLC's going was not noticed"
plant set W_Consistency_T2 first
sleep 0.3
plant set W_Consistency_T2 second
sleep 0.3
written_before=$(wc -l <"$server_out")
srv_start "$port"
e2e_wait 5 out_has '^text 232 second$' || e2e_fail "the latest mark did not reach the PLC"
sleep 0.5
! tail -n +"$((written_before + 1))" "$server_out" | grep -q '^text 232 first$' ||
  e2e_fail "a mark replaced while the PLC was away was written too"
e2e_note "two marks while away: the PLC got the latest only"

# --- A PLC slower than the poll (four answers of 60 ms each against 50 ms; an answer within an
# eighth of its timeout of 500 ms, so that a loaded machine's late one is not taken for a lost
# PLC), then slower than the answer's timeout.
slow_lost=$(bridge_lines 'lost the connection')
srv delay 0.06
sleep 1
srv hr 0 3
e2e_wait 5 var_is W_Consistency_Degree "online 3" || e2e_fail "a slow PLC's value did not come: $(var_state W_Consistency_Degree)"
# The last of a poll's four slow requests may still be on its way.
e2e_wait 2 offline_are 0 || e2e_fail "a PLC slower than the poll left variables offline: $(plant list)"
[ "$(bridge_lines 'lost the connection')" = "$slow_lost" ] || e2e_fail "a PLC slower than the poll was taken for a lost one"
srv delay 0
# Had reads queued up behind the slow ones, the change would wait for them.
srv hr 0 4
e2e_wait 2 var_is W_Consistency_Degree "online 4" || e2e_fail "after the slow PLC the value lags"
lost_before=$(bridge_lines 'lost the connection')
srv delay 0.8
e2e_wait 5 log_has 'Connection timed out' ||
  e2e_fail "a PLC slower than the timeout was not given up: $(tail -5 "$bridge_log")"
srv hr 0 0
srv delay 0
e2e_wait 5 var_is W_Consistency_Degree "online 0" || e2e_fail "the bridge did not come back from the timeouts"
e2e_note "a slow PLC: values follow; one slower than the timeout: $(($(bridge_lines 'lost the connection') - lost_before)) reconnects, then back"

# --- An address the PLC lacks: the variable stays offline, told once; the others are served.
e2e_program_alive || e2e_fail "the program ended"
kill "$BRIDGE_PID"
e2e_wait 5 bash -c "! kill -0 $BRIDGE_PID" || e2e_fail "the bridge did not stop on SIGTERM"
grep -q "stopping; $LIBSH_SEGMENT removed" "$bridge_log" || e2e_fail "the bridge did not say it stopped"
: >"$bridge_log"
# readdress SECTION ADDRESS: the mapping on stdin with SECTION's address changed.
readdress() { awk -v sec="[$1]" -v a="$2" '$0 == sec {s = 1} s && /^address = / {$0 = "address = " a; s = 0} {print}'; }
# The degree where the PLC has no register; the batch state running past the PLC's last register
# (999), right after the batch volume, which the bridge reads in the same request.
readdress W_Consistency_Degree 5000 <"$E2E_TMP/bridge.ini" | readdress G_Mixer1_Batch_Volume 958 |
  readdress G_Mixer1_Batch_State 990 >"$E2E_TMP/illegal.ini"
bridge_start "$E2E_TMP/illegal.ini"
srv hr 0 2
srv float 1 33
srv text 958 32 9 m³
e2e_wait 10 var_is G_Mixer1_Consistency_Display "online 33" || e2e_fail "the other variables are not served"
sleep 1
[ "$(var_state W_Consistency_Degree | cut -d' ' -f1)" = offline ] || e2e_fail "the missing address is not offline"
[ "$(bridge_lines 'W_Consistency_Degree (holding 5000): the PLC refuses the read: Illegal data address; offline')" = 1 ] ||
  e2e_fail "the missing address was not told once: $(cat "$bridge_log")"
[ "$(bridge_lines 'G_Mixer1_Batch_State (holding 990..1021): the PLC refuses the read: Illegal data address; offline')" = 1 ] ||
  e2e_fail "the run past the PLC's registers was not told once: $(cat "$bridge_log")"
[ "$(plant get G_Mixer1_Batch_Volume)" = "9 m³" ] || e2e_fail "the neighbour of a missing run is not served: $(plant get G_Mixer1_Batch_Volume)"
[ "$(offline_count)" = 2 ] || e2e_fail "$(offline_count) variables offline, not 2"
# The program, which followed the bridge's restart, gets the read failure.
e2e_wait 5 bash -c "tr -d '\r' <'$E2E_PROGRAM_DIR/data/konsivo.log' | grep -q '# Error MemShReadVar (7) W_Consistency_Degree'" ||
  e2e_fail "the program did not log the offline degree"
e2e_note "addresses the PLC lacks: one line each, those variables offline, the others served"
e2e_note "bridge: all cases passed"
