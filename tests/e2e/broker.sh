#!/usr/bin/env bash
# A Mosquitto broker for an end-to-end test, on 127.0.0.1 only, with a password file of one user
# and persistence in the test's folder (a subscriber's session then outlives a killed broker).
# Source it after lib.sh and e2e_init.

# Debian puts the broker in /usr/sbin, which is not on an ordinary user's PATH.
PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

BROKER_USER=plant
BROKER_PASSWORD=e2e-Pa55word

# A port nobody listens on now.
broker_free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

broker_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$BROKER_PORT") 2>/dev/null; }

# broker_init: the folder, the password file and the configuration; BROKER_PORT.
broker_init() {
  for t in mosquitto mosquitto_passwd mosquitto_sub jq python3; do
    command -v "$t" >/dev/null || e2e_fail "$t is not installed"
  done
  BROKER_DIR=$E2E_TMP/broker
  mkdir -p "$BROKER_DIR"
  mosquitto_passwd -c -b "$BROKER_DIR/passwd" "$BROKER_USER" "$BROKER_PASSWORD" >/dev/null 2>&1 ||
    e2e_fail "mosquitto_passwd failed"
  BROKER_PORT=$(broker_free_port)
  cat >"$BROKER_DIR/mosquitto.conf" <<CONF
allow_anonymous false
password_file $BROKER_DIR/passwd
persistence true
persistence_location $BROKER_DIR/
autosave_interval 1
log_dest file $BROKER_DIR/mosquitto.log
user $(id -un)
listener $BROKER_PORT 127.0.0.1
CONF
}

# broker_start: returns once the broker listens; BROKER_PID.
broker_start() {
  mosquitto -c "$BROKER_DIR/mosquitto.conf" >>"$BROKER_DIR/mosquitto.out" 2>&1 &
  BROKER_PID=$!
  E2E_PIDS+=($BROKER_PID)
  e2e_wait 10 broker_listening || e2e_fail "the broker did not come up: $(cat "$BROKER_DIR/mosquitto.log")"
}

# broker_kill: the broker dies at once, as in a crash.
broker_kill() {
  kill -KILL "$BROKER_PID" 2>/dev/null || true
  wait "$BROKER_PID" 2>/dev/null || true
}

# broker_subscribe FILE: mosquitto_sub on konsivo/#, QoS 1, a session the broker keeps, every
# message "TOPIC PAYLOAD" a line into FILE; returns once the subscription is in the broker's saved
# state. It reconnects by itself after a broker restart.
broker_subscribe() {
  local out=$1
  mosquitto_sub -h 127.0.0.1 -p "$BROKER_PORT" -u "$BROKER_USER" -P "$BROKER_PASSWORD" \
    -t 'konsivo/#' -v -q 1 -c -i e2e-checker >"$out" 2>"$E2E_TMP/mosquitto_sub.err" &
  E2E_PIDS+=($!)
  e2e_wait 10 grep -q "as e2e-checker" "$BROKER_DIR/mosquitto.log" ||
    e2e_fail "the subscriber did not connect"
  local mark=$E2E_TMP/subscribed
  touch "$mark"
  e2e_wait 10 test "$BROKER_DIR/mosquitto.db" -nt "$mark" || e2e_fail "the broker saved no state"
}

# broker_payloads FILE TOPIC: the payloads of TOPIC's messages, one a line.
broker_payloads() { awk -v t="$2" '$1 == t { sub(/^[^ ]* /, ""); print }' "$1"; }
