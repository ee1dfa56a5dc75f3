#!/usr/bin/env bash
# Marks and runs of the real program published to a real broker on 127.0.0.1 with a password
# file: three runs give three run messages whose marks are the texts the plant got, each mark
# comes as it is taken, the broker killed during the second run and back 10 s later loses no run,
# and the state ends offline. Then a credentials file that others may read: no connection, one
# log line, and the window runs as ever.
#
#   bash publish_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/broker.sh"
e2e_init "${1:?usage: publish_test.sh BIN_DIR}"

e2e_start_x 1280x800
broker_init
broker_start
messages=$E2E_TMP/messages.txt
broker_subscribe "$messages"

# Three short runs, marks at 2 s and 4 s, each ended by the plant; five seconds to come up first.
cat >"$E2E_TMP/three-runs.scn" <<'SCN'
at 0 mixer on
at 0 consistency 0
at 0 set G_Mixer1_Order_Code "ORDER-7"
at 5 degree 1
at 5 ramp 0 60 4
at 11 degree 128
at 12 degree 0
at 13 degree 2
at 13 ramp 60 30 3
at 19 degree 128
at 20 degree 0
at 21 degree 3
at 21 ramp 30 80 3
at 27 degree 128
SCN
e2e_start_plant --scenario "$E2E_TMP/three-runs.scn"

e2e_program_folder
ini=$E2E_PROGRAM_DIR/konsivo.ini
sed -i 's/^TimeControl1=10\r$/TimeControl1=2\r/; s/^TimeControl2=20\r$/TimeControl2=4\r/' "$ini"
credentials=$E2E_PROGRAM_DIR/broker.cred
printf '%s\n%s\n' "$BROKER_USER" "$BROKER_PASSWORD" >"$credentials"
chmod 600 "$credentials"
printf '[Publish]\r\nBroker=mqtt://127.0.0.1:%s\r\nTopic=konsivo/e2e\r\nCredentialsFile=broker.cred\r\n' \
  "$BROKER_PORT" >>"$ini"
e2e_run_program

plant_texts() { awk -v n="$1" '$2 == n && $3 != "\"\"" {print $3}' "$E2E_TMP/plant.log"; }
end_marks_are() { [ "$(plant_texts W_Consistency_T2 | wc -l)" = "$1" ]; }
mark_messages() { broker_payloads "$messages" konsivo/e2e/mark | wc -l; }
run_messages() { broker_payloads "$messages" konsivo/e2e/run | jq -r .runId | awk '!seen[$0]++' | wc -l; }
marks_at_least() { [ "$(mark_messages)" -ge "$1" ]; }
runs_are() { [ "$(run_messages)" = "$1" ]; }
runs_at_least() { [ "$(run_messages)" -ge "$1" ]; }
plant_t1_count_is() { [ "$(plant_texts W_Consistency_T1 | wc -l)" = "$1" ]; }

# The first run's time marks arrive while it runs, before any run message; its end mark stores
# the run, whose message follows.
e2e_wait 30 plant_t1_count_is 1 || e2e_fail "the first run's first mark never reached the plant"
e2e_wait 10 marks_at_least 1 || e2e_fail "the first run's first mark was not published"
[ "$(run_messages)" = 0 ] || e2e_fail "a run message came before its end mark"
e2e_wait 30 end_marks_are 1 || e2e_fail "the first run's end mark never reached the plant"
e2e_wait 10 marks_at_least 3 || e2e_fail "the first run's marks were not published"
e2e_wait 10 runs_are 1 || e2e_fail "the first run's message did not come at its end mark"
e2e_note "the first run's marks are published as they are taken, the run at its end mark"

# The broker dies during the second run and is back 10 s later.
e2e_wait 10 plant_t1_count_is 2 ||
  e2e_fail "the second run's first mark never reached the plant"
broker_kill
killed_at=$SECONDS
e2e_note "broker killed during the second run"
broker_down_10s() { [ $((SECONDS - killed_at)) -ge 10 ]; }
e2e_wait 12 broker_down_10s
broker_start
e2e_note "broker back after $((SECONDS - killed_at)) s"
# The third run may have reached its end mark, and been stored, by then.
e2e_wait 30 runs_at_least 2 || e2e_fail "the second run was not published after the broker came back"
e2e_wait 20 end_marks_are 3 || e2e_fail "the third run's end mark never reached the plant"

# The third run closes at the stop; its message goes out before the offline state.
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 20
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after SIGTERM"
e2e_wait 10 runs_are 3 || e2e_fail "the third run was not published at the stop"
e2e_wait 10 bash -c "tail -n1 '$messages' | grep -q '^konsivo/e2e/state .*\"status\":\"offline\"'" ||
  e2e_fail "the state did not end offline: $(tail -n1 "$messages")"

# Every run once at least, in order, each with the marks the plant got, all with the schema.
runs=$E2E_TMP/runs.json
broker_payloads "$messages" konsivo/e2e/run | jq -s 'unique_by(.runId) | sort_by(.historyId)' >"$runs"
[ "$(broker_payloads "$messages" konsivo/e2e/run | jq -r .runId | awk '!seen[$0]++' | tr '\n' ' ')" = \
  "$(jq -r '.[].runId' "$runs" | sort | tr '\n' ' ')" ] || e2e_fail "the runs came out of order"
for n in 1 2 3; do
  # The marks by name, each the text of its plant variable.
  for pair in T1:timeMark1 T3:timeMark2 T2:endMark; do
    variable=${pair%%:*} mark=${pair#*:}
    want=$(plant_texts "W_Consistency_$variable" | sed -n "${n}p")
    got=$(jq -r ".[$((n - 1))].marks.$mark.text" "$runs")
    [ "$got" = "$want" ] || e2e_fail "run $n: $mark reads '$got', the plant got '$want' in $variable"
  done
  [ "$(jq -r ".[$((n - 1))].class" "$runs")" = "$n" ] || e2e_fail "run $n has class $(jq ".[$((n - 1))].class" "$runs")"
  [ "$(jq -r ".[$((n - 1))].orderCode" "$runs")" = ORDER-7 ] || e2e_fail "run $n lost its order code"
  [ "$(jq ".[$((n - 1))].points | length" "$runs")" -gt 20 ] || e2e_fail "run $n has no curve"
done
marks_got=$(broker_payloads "$messages" konsivo/e2e/mark | jq -r .text | sort -u)
kinds=$(broker_payloads "$messages" konsivo/e2e/mark | jq -r .kind | sort -u | tr '\n' ' ')
[ "$kinds" = "endMark timeMark1 timeMark2 " ] || e2e_fail "the marks are named $kinds"
marks_plant=$(for kind in T1 T2 T3; do plant_texts "W_Consistency_$kind"; done | sort -u)
# The marks of the second run that came while the broker was away may be there or not; the others
# are.
for t in $(plant_texts W_Consistency_T1 | sed -n 1p) $(plant_texts W_Consistency_T2 | sed -n 3p); do
  grep -qxF "$t" <<<"$marks_got" || e2e_fail "the mark $t was not published"
done
[ "$(grep -cv '"schema":3' "$messages")" = 0 ] || e2e_fail "a message without the schema version"
grep -q "$BROKER_PASSWORD" "$E2E_PROGRAM_DIR/data/konsivo.log" && e2e_fail "the password is in the log"
[ "$(e2e_log_messages | grep -c '^# Publish: connection to .* lost')" = 1 ] ||
  e2e_fail "the log tells the broker's loss $(e2e_log_messages | grep -c 'lost') times"
e2e_note "all three runs arrived in order, with the marks the plant got ($(echo $marks_plant))"

# Credentials that others may read: no connection, one line, the window as ever.
chmod 644 "$credentials"
connections=$(grep -c "as konsivo-" "$BROKER_DIR/mosquitto.log")
e2e_run_program
e2e_wait_window Consistency
e2e_wait 10 bash -c "grep -q 'Publish off: credentials file' '$E2E_PROGRAM_DIR/data/konsivo.log'" ||
  e2e_fail "no log line for the open credentials file"
sleep 1  # a publisher, had one been made, would have connected by now
[ "$(e2e_log_messages | grep -c '^# Publish')" = 1 ] || e2e_fail "the log reads: $(e2e_log_messages | grep Publish)"
e2e_log_messages | grep -q '^# Publish off: credentials file .* is open to others (mode 644)' ||
  e2e_fail "the line reads: $(e2e_log_messages | grep Publish)"
[ "$(grep -c "as konsivo-" "$BROKER_DIR/mosquitto.log")" = "$connections" ] ||
  e2e_fail "the program connected with an open credentials file"
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_program_exit 20
[ "$E2E_EXIT_CODE" = 0 ] || e2e_fail "exit code $E2E_EXIT_CODE after SIGTERM"
echo "PASS"
