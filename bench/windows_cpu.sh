#!/usr/bin/env bash
# CPU of the Windows edition under Wine beside the Linux edition, in a real X window under Xvfb,
# against each edition's own plant simulator playing still.scn (nothing moves) and moving.scn (the
# needle moves every tick), on the dial view, pinned to two cores (taskset -c 0,1). The figure is
# the CPU time the program's process (and, under Wine, the wine server it talks to, which does
# part of the window system's work) takes over SECONDS, as a share of one core.
#
#   bash bench/windows_cpu.sh LINUX_BIN WINDOWS_BIN [SECONDS]
#
# LINUX_BIN is a Linux Release build's bin folder (konsivo.bin, libsh.so, konsivo-plant),
# WINDOWS_BIN the Windows build's (konsivo.exe, libsh.dll, konsivo-plant.exe); SECONDS defaults
# to 20.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "${1:?usage: windows_cpu.sh LINUX_BIN WINDOWS_BIN [SECONDS]}" && pwd)
windows=$(cd "${2:?usage: windows_cpu.sh LINUX_BIN WINDOWS_BIN [SECONDS]}" && pwd)
seconds=${3:-20}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-wincpu.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  WINEPREFIX=$tmp/wine wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY= wineboot -i >/dev/null 2>&1 || true

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -u 3 number
export DISPLAY=:$number

# Clock ticks of user and system time of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)

# The wine server of this script's prefix (not another one on the machine): the one whose working
# directory is the prefix's server folder, named after the prefix's device and inode.
prefix_server() {
  local dir p
  dir=server-$(stat -c %D "$WINEPREFIX")-$(printf %x "$(stat -c %i "$WINEPREFIX")")
  for p in $(pgrep -f "^/usr/lib/wine/wineserver"); do
    [ "$(basename "$(readlink "/proc/$p/cwd" 2>/dev/null)")" = "$dir" ] && { echo "$p"; return; }
  done
}

folder() {
  rm -rf "$tmp/program"
  mkdir -p "$tmp/program/status"
  printf '[General]\r\nStatusFilePath=status/k.sta\r\nSettingsPath=settings.ini\r\n' >"$tmp/program/konsivo.ini"
}

# measure EDITION SCENARIO: the share of one core.
measure() {
  local edition=$1 scenario=$2 plant program server=""
  folder
  cp "$here/../tools/scenarios/$scenario" "$tmp/program/"
  if [ "$edition" = linux ]; then
    export LIBSH_SEGMENT=/konsivo-wincpu-$$
    cp "$linux/konsivo.bin" "$linux/libsh.so" "$tmp/program/"
    taskset -c 0,1 "$linux/konsivo-plant" serve --scenario "$tmp/program/$scenario" >/dev/null 2>&1 &
    plant=$!
    sleep 1
    (cd "$tmp/program" && exec taskset -c 0,1 ./konsivo.bin) >/dev/null 2>&1 &
    program=$!
  else
    cp "$windows/konsivo.exe" "$windows/libsh.dll" "$windows/konsivo-plant.exe" "$tmp/program/"
    (cd "$tmp/program" && exec taskset -c 0,1 wine konsivo-plant.exe serve --scenario "$scenario") >/dev/null 2>&1 &
    plant=$!
    sleep 3
    (cd "$tmp/program" && exec taskset -c 0,1 wine konsivo.exe) >/dev/null 2>&1 &
    program=$!
  fi
  pids+=($plant $program)
  # Settled: the window is up and the start's work is done.
  sleep 8
  [ "$edition" = windows ] && server=$(prefix_server)
  local p0 s0=0 p1 s1=0
  p0=$(ticks "$program")
  [ -n "$server" ] && s0=$(ticks "$server")
  sleep "$seconds"
  p1=$(ticks "$program")
  [ -n "$server" ] && s1=$(ticks "$server")
  kill "$program" "$plant" 2>/dev/null || true
  wait "$program" "$plant" 2>/dev/null || true
  [ "$edition" = windows ] && { wineserver -k 2>/dev/null || true; sleep 1; }
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v hz="$hz" -v t="$seconds" \
    'BEGIN {printf "%.1f%%", 100 * (p + s) / hz / t; if (s > 0) printf " (wine server %.1f%%)", 100 * s / hz / t}'
}

printf '%-10s %-28s %s\n' scenario Linux "Windows under Wine"
for scenario in still.scn moving.scn; do
  printf '%-10s %-28s %s\n' "${scenario%.scn}" "$(measure linux $scenario)" "$(measure windows $scenario)"
done
