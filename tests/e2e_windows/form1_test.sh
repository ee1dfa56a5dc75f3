#!/usr/bin/env bash
# The Windows front end's form suite (tests/ui_win32, test_ui_win32.exe) under Wine, on an X display
# of its own: its windows need one.
#
#   bash form1_test.sh BIN_DIR
source "$(dirname "$0")/lib.sh"
e2e_wine_init "${1:?usage: form1_test.sh BIN_DIR}"
[ -e "$E2E_BIN/test_ui_win32.exe" ] || e2e_fail "$E2E_BIN/test_ui_win32.exe has not been built"
e2e_start_x 1280x800
wine "$E2E_BIN/test_ui_win32.exe" || e2e_fail "the form suite failed"
