#!/usr/bin/env bash
# The whole program's figures in a real X window under Xvfb, against konsivo-plant playing the busy
# scenario, everything pinned to two cores (taskset -c 0,1) like the plant PCs:
#   - time from process start to the window mapped, and from the close request to the exit;
#   - CPU over a window of SECONDS (utime + stime from /proc/PID/stat), as a share of one core;
#   - peak resident memory (VmHWM from /proc/PID/status) at the end of that window;
# then the micro benchmarks (konsivo_bench, medians of 5 repetitions), and one table of all.
#
#   bash bench/whole_program.sh [BIN_DIR] [SECONDS]
#
# BIN_DIR is a Release build's bin folder (default build-I-rel/bin beside this script's source
# tree); SECONDS defaults to 60. CORES overrides the CPU list (default 0,1); MAP_RUNS the number of
# starts whose map and exit times are taken (default 5, medians reported).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build-I-rel/bin}" && pwd)
seconds=${2:-60}
cores=${CORES:-0,1}
map_runs=${MAP_RUNS:-5}
pin=(taskset -c "$cores")

for t in Xvfb xdotool xwininfo cc taskset python3; do
  command -v "$t" >/dev/null || { echo "whole_program.sh: $t is not installed" >&2; exit 1; }
done
for t in konsivo.bin libsh.so konsivo-plant konsivo_bench; do
  [ -e "$bin/$t" ] || { echo "whole_program.sh: $bin/$t has not been built" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-bench.XXXXXX")
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# --- X server, plant, program folder.
mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
pids+=($!)
read -r -t 10 display <"$tmp/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
export LIBSH_SEGMENT=/konsivo-bench-$$
"${pin[@]}" "$bin/konsivo-plant" serve --scenario "$here/../tools/scenarios/busy.scn" >"$tmp/plant.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do "$bin/konsivo-plant" list >/dev/null 2>&1 && break; sleep 0.05; done
cc -O1 -o "$tmp/wm-delete" "$here/../tests/e2e/wm_delete.c" -lX11

prog=$tmp/program
mkdir -p "$prog/status"
cp "$bin/konsivo.bin" "$bin/libsh.so" "$prog/"
printf '[General]\r\nStatusFilePath=%s\r\nSettingsPath=%s\r\n[S_Consistency]\r\nS1=40\r\nS4=90\r\nTimeControl1=2\r\nTimeControl2=4\r\n[Position]\r\nLeft=100\r\nTop=100\r\n' \
  "$prog/status/konsivo.sta" "$prog/settings.ini" >"$prog/konsivo.ini"
printf '[Consist]\r\nV1=Sand\r\nR1=0.35\r\n' >"$prog/settings.ini"

viewable() { [ "$(xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: *//p')" = IsViewable ]; }
window_id() { xdotool search --name '^Consistency$' 2>/dev/null | head -n1 || true; }

# start_program: PID, MAP_MS (process start to the window viewable), WIN.
start_program() {
  local t0 deadline
  t0=$(now_ns)
  (cd "$prog" && exec "${pin[@]}" ./konsivo.bin) >"$tmp/program.out" 2>&1 &
  PID=$!
  deadline=$((SECONDS + 20))
  WIN=
  while [ $SECONDS -lt $deadline ]; do
    [ -n "$WIN" ] || WIN=$(window_id)
    if [ -n "$WIN" ] && viewable "$WIN"; then break; fi
    sleep 0.002
  done
  MAP_MS=$(ms_since "$t0")
  [ -n "$WIN" ] && viewable "$WIN" || { echo "the window was not shown" >&2; cat "$tmp/program.out" >&2; exit 1; }
}

# close_program: EXIT_MS (close request to the process's end), the window shown at the request.
close_program() {
  local deadline=$((SECONDS + 10)) t0 rc=0
  until viewable "$WIN"; do [ $SECONDS -lt $deadline ] || break; sleep 0.01; done
  t0=$(now_ns)
  "$tmp/wm-delete" "$WIN"
  wait "$PID" || rc=$?
  EXIT_MS=$(ms_since "$t0")
  [ "$rc" = 0 ] || { echo "the program ended with $rc" >&2; exit 1; }
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# --- Start and end times, over a few starts.
maps=() exits=()
for _ in $(seq "$map_runs"); do
  start_program
  sleep 0.5
  close_program
  maps+=("$MAP_MS") exits+=("$EXIT_MS")
done

# --- CPU and memory over the window.
start_program
sleep 2  # past start-up
ticks_per_s=$(getconf CLK_TCK)
read_cpu() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
c0=$(read_cpu) t0=$(now_ns)
sleep "$seconds"
c1=$(read_cpu) wall_ms=$(ms_since "$t0")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
close_program
cpu=$(awk -v c=$((c1 - c0)) -v hz="$ticks_per_s" -v ms="$wall_ms" 'BEGIN {printf "%.2f", 100 * c / hz / (ms / 1000)}')
marks=$(grep -c 'W_Consistency_T2 [^"]' "$tmp/plant.log" || true)

# --- Micro benchmarks.
"${pin[@]}" "$bin/konsivo_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$tmp/bench.json" 2>"$tmp/bench.err"

cpu_model=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1)
echo "Konsivo figures, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs ($cpu_model), pinned to $cores"
python3 - "$tmp/bench.json" "$(median "${maps[@]}")" "$(median "${exits[@]}")" "$cpu" "$hwm" \
  "$seconds" "$marks" "${maps[*]}" "${exits[*]}" <<'PY'
import json, sys
bench, map_ms, exit_ms, cpu, hwm, seconds, marks, maps, exits = sys.argv[1:]
runs = {b["name"]: b for b in json.load(open(bench))["benchmarks"] if b.get("aggregate_name") == "median"}
def med(prefix):
    for name, b in runs.items():
        if name.startswith(prefix):
            return b
    return None
def ns(b):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
    return b["real_time"] * scale
rows = []
def row(what, value, target, ok):
    rows.append((what, value, target, "ok" if ok else "MISSED"))
tick = med("BM_Timer1Timer")
row("one whole tick (median)", f"{ns(tick) / 1000:.2f} us", "<= 10 us", ns(tick) <= 10_000)
show, draw = med("BM_ShowConsistency"), med("BM_DrawDial")
ratio = ns(draw) / ns(show)
row("ShowConsistency / DrawDial", f"{ns(show) / 1000:.2f} us / {ns(draw) / 1000:.2f} us = {ratio:.1f}x cheaper", ">= 20x", ratio >= 20)
paired = med("BM_NeedleUpdateTimesCheaperThanRedraw")
if paired:
    row("  needle update vs full redraw, same needle moves", f"{paired['times_cheaper']:.1f}x cheaper", ">= 20x", paired["times_cheaper"] >= 20)
for name, label in (("BM_MemShReadVar_DoubleWrittenEveryMs", "MemShReadVar double, writer every 1 ms"),
                    ("BM_MemShReadVar_DoubleWrittenBackToBack", "MemShReadVar double, writer back to back")):
    b = med(name)
    row(label, f"{ns(b):.1f} ns", "<= 100 ns", ns(b) <= 100)
row(f"whole program CPU over {seconds} s", f"{float(cpu):.2f} % of one core", "<= 1 %", float(cpu) <= 1.0)
row("whole program peak RSS (VmHWM)", f"{int(hwm) / 1024:.1f} MB", "<= 60 MB", int(hwm) <= 60 * 1024)
row("process start to window mapped (median)", f"{map_ms} ms  [{maps}]", "<= 350 ms", float(map_ms) <= 350)
row("close to exit (median)", f"{exit_ms} ms  [{exits}]", "<= 550 ms", float(exit_ms) <= 550)
row(f"runs ended (end marks) during the {seconds} s", marks, "", True)
w = [max(len(r[i]) for r in rows) for i in range(3)]
print(f"| {'figure':<{w[0]}} | {'measured':<{w[1]}} | {'target':<{w[2]}} |    |")
print(f"|{'-' * (w[0] + 2)}|{'-' * (w[1] + 2)}|{'-' * (w[2] + 2)}|----|")
for r in rows:
    print(f"| {r[0]:<{w[0]}} | {r[1]:<{w[1]}} | {r[2]:<{w[2]}} | {r[3]} |")
PY
