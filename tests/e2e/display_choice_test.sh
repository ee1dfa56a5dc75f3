#!/usr/bin/env bash
# Which X display a test runs on: the one KONSIVO_E2E_DISPLAY names when it is set (no server of
# the test's own), a free one of its own otherwise, and always one of its own for a test that ends
# the server (--own).
#
#   bash display_choice_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_init "${1:?usage: display_choice_test.sh BIN_DIR}"

unset KONSIVO_E2E_DISPLAY
e2e_start_x 640x480
named=$DISPLAY
named_pid=$E2E_X_PID
[ -n "$named_pid" ] || e2e_fail "no server of the test's own without KONSIVO_E2E_DISPLAY"

# The named display: taken as it is, nothing started.
got=$(KONSIVO_E2E_DISPLAY=$named bash -c 'source "$1/lib.sh"; E2E_TMP=$2; e2e_start_x 640x480 >/dev/null
  echo "$DISPLAY ${E2E_X_PID:-none}"' _ "$E2E_LIB_DIR" "$E2E_TMP")
[ "$got" = "$named none" ] || e2e_fail "with KONSIVO_E2E_DISPLAY=$named: display and server '$got'"
e2e_note "KONSIVO_E2E_DISPLAY=$named is the display, no server started"

# A named display that does not answer is a failure, not a silent fall-back.
if KONSIVO_E2E_DISPLAY=:9999 bash -c 'source "$1/lib.sh"; E2E_TMP=$2
  e2e_wait() { "${@:2}" >/dev/null 2>&1; }; e2e_start_x 640x480' _ "$E2E_LIB_DIR" "$E2E_TMP" \
  >/dev/null 2>"$E2E_TMP/err"; then
  e2e_fail "a display that does not answer was taken"
fi
grep -q 'KONSIVO_E2E_DISPLAY' "$E2E_TMP/err" || e2e_fail "no word of the display named: $(cat "$E2E_TMP/err")"

# --own: a server of the test's own beside the named one.
mkdir -p "$E2E_TMP/own"
own=$(KONSIVO_E2E_DISPLAY=$named bash -c 'source "$1/lib.sh"; E2E_TMP=$2; e2e_start_x 640x480 --own >/dev/null
  echo "$DISPLAY $E2E_X_PID"; e2e_stop_x' _ "$E2E_LIB_DIR" "$E2E_TMP/own")
[ "${own% *}" != "$named" ] && [ -n "${own#* }" ] ||
  e2e_fail "--own with KONSIVO_E2E_DISPLAY=$named gave '$own', not a server of its own"
kill -0 "$named_pid" || e2e_fail "the named display's server was ended"
e2e_note "--own started ${own% *} beside $named"
