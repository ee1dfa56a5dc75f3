#!/bin/sh
# What a test program of the Windows edition, under Wine, has the Linux system beneath it do for
# its broker (tests/publish/broker_host_win32.cpp): Wine starts a Linux program but gives no handle
# to wait for it or to signal it, so each call leaves its answer in a file the test waits for,
# written whole (a rename).
#
#   broker_host.sh run RESULT PROGRAM ARGS...      runs it; RESULT gets its exit status
#   broker_host.sh user RESULT                     RESULT gets the account's name
#   broker_host.sh start RESULT DIR ALIVE OUT PROGRAM ARGS...
#       starts it in the background, its output appended to OUT; DIR/pid gets its process id and
#       DIR/exit its exit status once it has ended; it is killed once the file ALIVE, which the
#       test program writes twice a second, is 10 s old, so that nothing outlives a test that
#       crashed
#   broker_host.sh signal RESULT DIR SIGNAL        sends it SIGNAL (KILL, STOP, CONT, HUP); after
#                                                  KILL, RESULT comes once it has ended
set -u

answer() { echo "$2" >"$1.new" && mv "$1.new" "$1"; }

# The program on the PATH, else where Debian puts the broker.
program() {
  if command -v "$1" >/dev/null 2>&1; then
    command -v "$1"
    return
  fi
  for d in /usr/local/sbin /usr/sbin /sbin; do
    if [ -x "$d/$1" ]; then
      echo "$d/$1"
      return
    fi
  done
  echo "$1"
}

what=$1 result=$2
shift 2
case $what in
  run)
    prog=$(program "$1")
    shift
    status=0
    "$prog" "$@" >/dev/null 2>&1 </dev/null || status=$?
    answer "$result" "$status"
    ;;
  user)
    answer "$result" "$(id -un)"
    ;;
  start)
    dir=$1 alive=$2 out=$3
    shift 3
    prog=$(program "$1")
    shift
    rm -f "$dir/pid" "$dir/exit"
    (
      "$prog" "$@" >>"$out" 2>&1 </dev/null &
      pid=$!
      echo "$pid" >"$dir/pid.new" && mv "$dir/pid.new" "$dir/pid"
      (while kill -0 "$pid" 2>/dev/null; do
         if [ $(($(date +%s) - $(stat -c %Y "$alive" 2>/dev/null || echo 0))) -gt 10 ]; then
           kill -9 "$pid" 2>/dev/null
           break
         fi
         sleep 0.5
       done) >/dev/null 2>&1 &
      status=0
      wait "$pid" || status=$?
      answer "$dir/exit" "$status"
    ) >/dev/null 2>&1 &
    while [ ! -s "$dir/pid" ]; do sleep 0.01; done
    answer "$result" 0
    ;;
  signal)
    dir=$1 sig=$2
    status=0
    kill -s "$sig" "$(cat "$dir/pid")" 2>/dev/null || status=$?
    if [ "$sig" = KILL ] && [ "$status" -eq 0 ]; then
      while [ ! -s "$dir/exit" ]; do sleep 0.01; done
    fi
    answer "$result" "$status"
    ;;
  *)
    echo "broker_host.sh: unknown call $what" >&2
    exit 2
    ;;
esac
