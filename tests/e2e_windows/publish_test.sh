#!/usr/bin/env bash
# konsivo.exe under Wine publishing to a real broker on the Linux side, with a credentials file of
# its owner's own: it connects, each mark of a run of class 2 comes as it is taken, by name, with
# the text the plant got, the run follows with its three marks, and at the close the state ends
# offline. Then the same file open to others (Everyone may read it): one log line, no connection.
#
#   bash publish_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../e2e/broker.sh"
e2e_wine_init "${1:?usage: publish_test.sh BIN_DIR}"
e2e_start_x 1280x800
broker_init
broker_start
messages=$E2E_TMP/messages.txt
broker_subscribe "$messages"

e2e_wine_program_folder
ini=$E2E_PROGRAM_DIR/konsivo.ini
e2e_wine_short_run
credentials=$E2E_PROGRAM_DIR/broker.cred
printf '%s\r\n%s\r\n' "$BROKER_USER" "$BROKER_PASSWORD" >"$credentials"
# Under Wine the file's mode bits are its access list: 600 lets no other account in.
chmod 600 "$credentials"
printf '[Publish]\r\nBroker=mqtt://127.0.0.1:%s\r\nTopic=konsivo/e2e\r\nCredentialsFile=broker.cred\r\n' \
  "$BROKER_PORT" >>"$ini"
e2e_wine_plant --scenario run.scn
e2e_wine_program

reached_the_plant() { [ -n "$(e2e_wine_plant_text "$1")" ]; }
log_text() { tr -d '\r' <"$E2E_PROGRAM_DIR/data/konsivo.log" 2>/dev/null; }
logged() { log_text | grep -qF -- "$1"; }
runs() { broker_payloads "$messages" konsivo/e2e/run; }
a_run_with_its_end_mark() { [ -n "$(runs | jq -c 'select(.marks.endMark != null)' 2>/dev/null)" ]; }
ended() { ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

e2e_wait 60 logged "# Publish: connected to mqtt://127.0.0.1:$BROKER_PORT" ||
  e2e_fail "konsivo.exe did not connect: $(log_text | grep Publish)"
e2e_wait 60 a_run_with_its_end_mark ||
  e2e_fail "no run with its end mark reached the broker: $(cat "$messages")"
marks=$(broker_payloads "$messages" konsivo/e2e/mark)
for pair in W_Consistency_T1:timeMark1 W_Consistency_T3:timeMark2 W_Consistency_T2:endMark; do
  variable=${pair%%:*} name=${pair#*:}
  # The plant logs what it was given on its own next look, which may come after the broker's.
  e2e_wait 10 reached_the_plant "$variable" || e2e_fail "$variable never reached the plant"
  want=$(e2e_wine_plant_text "$variable")
  got=$(jq -r "select(.kind == \"$name\") | .text" <<<"$marks" | head -n1)
  [ "$got" = "$want" ] || e2e_fail "the $name message reads '$got', the plant got '$want'"
  got=$(runs | jq -r "select(.marks.endMark != null) | .marks.$name.text" | head -n1)
  [ "$got" = "$want" ] || e2e_fail "the run's $name reads '$got', the plant got '$want'"
done
[ "$(runs | jq -r 'select(.marks.endMark != null) | .class' | head -n1)" = 2 ] ||
  e2e_fail "the run is not of class 2: $(runs | head -n1)"
[ "$(grep -cv '"schema":3' "$messages")" = 0 ] || e2e_fail "a message without schema 3"
e2e_note "marks $(e2e_wine_plant_text W_Consistency_T1) $(e2e_wine_plant_text W_Consistency_T3) $(e2e_wine_plant_text W_Consistency_T2) published by name"

(cd "$E2E_PROGRAM_DIR" && wine taskkill /im konsivo.exe) >/dev/null 2>&1 || true
e2e_wait 30 ended || e2e_fail "the program did not end on its close"
e2e_wait 10 bash -c "tail -n1 '$messages' | grep -q '^konsivo/e2e/state .*\"status\":\"offline\"'" ||
  e2e_fail "the state did not end offline: $(tail -n1 "$messages")"
logged "# Publish: disconnected from mqtt://127.0.0.1:$BROKER_PORT" || e2e_fail "no disconnect line"
log_text | grep -qF "$BROKER_PASSWORD" && e2e_fail "the password is in the log"
e2e_note "closed: the state ended offline"

# --- Others may read the file: refused, one line, and no connection.
chmod 644 "$credentials"
before=$(grep -c . "$messages")
e2e_wine_program
e2e_wait 60 logged "is open to others (Everyone may read it); it must be readable by its owner only" ||
  e2e_fail "no refusal of the open credentials file: $(log_text | grep Publish)"
sleep 2
[ "$(log_text | grep -c '^.*# Publish off: credentials file')" = 1 ] || e2e_fail "the refusal not told once"
[ "$(grep -c . "$messages")" = "$before" ] || e2e_fail "something was published with a refused file"
(cd "$E2E_PROGRAM_DIR" && wine taskkill /im konsivo.exe) >/dev/null 2>&1 || true
e2e_wait 30 ended || e2e_fail "the program did not end on its close"
e2e_note "an open credentials file refused: $(log_text | grep -o 'Publish off: .*' | head -n1)"
