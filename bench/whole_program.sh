#!/usr/bin/env bash
# The whole program's figures in a real X window under Xvfb, against konsivo-plant playing a
# scenario, everything pinned to two cores (taskset -c 0,1) like the plant PCs:
#   - time from process start to the window mapped, and from the close request to the exit;
#   - CPU over REPS windows of SECONDS each (the run time the scheduler gives all threads, from
#     /proc/PID/task/*/schedstat), as a share of one core, for four loads: busy.scn on the dial
#     view, still.scn (nothing moves), moving.scn (the needle moves every tick) on the dial view
#     and on the graph view; and the plant's own CPU (konsivo-plant serve) over the same windows;
#   - peak resident memory (VmHWM from /proc/PID/status) at the end of the busy windows;
# then the micro benchmarks (konsivo_bench, 5 repetitions), and one table of all, each figure as
# min / median / max.
#
#   bash bench/whole_program.sh [BIN_DIR] [SECONDS]
#
# BIN_DIR is a Release build's bin folder (default build-I-rel/bin beside this script's source
# tree); SECONDS defaults to 60. CORES gives the CPU list (default: the CPUs this script may run
# on when it was started pinned, e.g. under taskset, else 0,1); the X server is pinned to the
# same CPUs and its CPU is measured beside the program's (the program's cost on the screen
# includes the server's work for it). BENCH_DISPLAY (e.g. :57) gives the X display: a server
# already running there is used (and pinned for the run), else an Xvfb is started on it; without
# it an Xvfb is started on a free display. MAP_RUNS the number of
# starts whose map and exit times are taken (default 5); REPS the windows per load (default 3);
# LOADS which loads to measure (default "busy still moving-dial moving-graph floors"; floors are
# the least a program at the same pace costs here: a C program that only sleeps to the next 50 ms
# or 100 ms, and a bare Qt window with a 50 ms timer, still and with a line and a label moving,
# from bench/floor/; also the bare window's start to its map). STARTS_ONLY=1
# takes only the start and end times (no loads, no micro benchmarks) and lists each start's.
# PROFILE_DIR, when set, also records each load for PROFILE_SECONDS (default 20) with
# `perf record -g` and leaves there a report per load of where the program's time goes.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build-I-rel/bin}" && pwd)
seconds=${2:-60}
# The CPUs this process may run on, when fewer than the machine has.
own_cores() {
  local list
  list=$(taskset -cp $$ 2>/dev/null | sed -n 's/.*: *//p')
  [ -n "$list" ] || return 0
  [ "$(python3 -c 'import os; print(len(os.sched_getaffinity(0)) < os.cpu_count())')" = True ] && echo "$list"
}
cores=${CORES:-$(own_cores)}
cores=${cores:-0,1}
map_runs=${MAP_RUNS:-5}
reps=${REPS:-3}
loads=" ${LOADS:-busy still moving-dial moving-graph floors} "
starts_only=${STARTS_ONLY:-0}
[ "$starts_only" = 0 ] || loads=" "
profile_dir=${PROFILE_DIR:-}
profile_seconds=${PROFILE_SECONDS:-20}
pin=(taskset -c "$cores")

for t in Xvfb xdotool xwininfo cc taskset python3 ${profile_dir:+perf}; do
  command -v "$t" >/dev/null || { echo "whole_program.sh: $t is not installed" >&2; exit 1; }
done
for t in konsivo.bin libsh.so konsivo-plant $([ "$starts_only" != 0 ] || echo konsivo_bench) \
  $([[ $loads != *" floors "* ]] || echo konsivo_floor_window); do
  [ -e "$bin/$t" ] || { echo "whole_program.sh: $bin/$t has not been built" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-bench.XXXXXX")
pids=()
cleanup() {
  local p
  restore_xserver
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
now_ns() { date +%s%N; }
ms_since() { echo $((($(now_ns) - $1) / 1000000)); }

# --- X server, plant, program folder.
# XPID is the X server's process, pinned to the cores; a server the script did not start gets its
# own CPU list back at the end.
xserver_affinity=
restore_xserver() { [ -z "$xserver_affinity" ] || taskset -a -cp "$xserver_affinity" "$XPID" >/dev/null 2>&1 || true; }
given_display=${BENCH_DISPLAY:-}
if [ -n "$given_display" ]; then
  number=${given_display#:}
  number=${number%%.*}
  [[ $number =~ ^[0-9]+$ ]] || { echo "whole_program.sh: BENCH_DISPLAY $given_display is not a local display (:N)" >&2; exit 1; }
  XPID=$(tr -d ' \n' <"/tmp/.X$number-lock" 2>/dev/null || true)
  if [ -n "$XPID" ] && kill -0 "$XPID" 2>/dev/null; then
    xserver_affinity=$(taskset -cp "$XPID" | sed -n 's/.*: *//p')
    taskset -a -cp "$cores" "$XPID" >/dev/null
  else
    "${pin[@]}" Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp 2>"$tmp/xvfb.log" &
    XPID=$!
    pids+=("$XPID")
    for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
  fi
  display=$number
else
  mkfifo "$tmp/displayfd"
  "${pin[@]}" Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
  XPID=$!
  pids+=("$XPID")
  read -r -t 10 display <"$tmp/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
fi
export DISPLAY=:$display
xdpyinfo >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1 || { echo "no X server answers on $DISPLAY" >&2; exit 1; }
export LIBSH_SEGMENT=/konsivo-bench-$$
# start_plant SCENARIO: PLANT, serving tools/scenarios/SCENARIO.scn, its marks in plant-SCENARIO.log.
start_plant() {
  "${pin[@]}" "$bin/konsivo-plant" serve --scenario "$here/../tools/scenarios/$1.scn" >"$tmp/plant-$1.log" 2>&1 &
  PLANT=$!
  pids+=("$PLANT")
  for _ in $(seq 200); do "$bin/konsivo-plant" list >/dev/null 2>&1 && return; sleep 0.05; done
  echo "the plant did not come up" >&2
  exit 1
}
stop_plant() { kill "$PLANT"; wait "$PLANT" || true; }
start_plant busy
cc -O1 -o "$tmp/wm-delete" "$here/../tests/e2e/wm_delete.c" -lX11
cc -O1 -o "$tmp/map-watch" "$here/map_watch.c" -lX11
cc -O2 -o "$tmp/sleeper" "$here/floor/sleeper.c"

prog=$tmp/program
mkdir -p "$prog/status"
cp "$bin/konsivo.bin" "$bin/libsh.so" "$prog/"
printf '[General]\r\nStatusFilePath=%s\r\nSettingsPath=%s\r\n[S_Consistency]\r\nS1=40\r\nS4=90\r\nTimeControl1=2\r\nTimeControl2=4\r\n[Position]\r\nLeft=100\r\nTop=100\r\n' \
  "$prog/status/konsivo.sta" "$prog/settings.ini" >"$prog/konsivo.ini"
printf '[Consist]\r\nV1=Sand\r\nR1=0.35\r\n' >"$prog/settings.ini"

viewable() { [ "$(xwininfo -id "$1" 2>/dev/null | sed -n 's/^ *Map State: *//p')" = IsViewable ]; }
window_id() { xdotool search --name '^Consistency$' 2>/dev/null | head -n1 || true; }

# watch_maps NAME: WATCH, a watcher of the maps of windows named NAME, listening once it returns;
# its lines go to map-watch.out.
watch_maps() {
  "$tmp/map-watch" "$1" >"$tmp/map-watch.out" &
  WATCH=$!
  pids+=("$WATCH")
  for _ in $(seq 500); do grep -q ready "$tmp/map-watch.out" && break; sleep 0.01; done
}

# start_program: PID, MAP_MS (process start to the window viewable, as polling finds it), WIN,
# and MAP_EVENT_MS (process start to the X server's map of the window, as a client that listens
# for it is told: without the polling's own latency, a process or two started per look).
start_program() {
  local t0 deadline watch map_ns
  watch_maps Consistency
  watch=$WATCH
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
  for _ in $(seq 500); do [ "$(wc -l <"$tmp/map-watch.out")" -ge 2 ] && break; sleep 0.01; done
  kill "$watch" 2>/dev/null || true
  wait "$watch" 2>/dev/null || true
  map_ns=$(awk 'NR == 2 {print $1}' "$tmp/map-watch.out")
  [ -n "$map_ns" ] || { echo "the map of the window was not seen" >&2; exit 1; }
  MAP_EVENT_MS=$(((map_ns - t0) / 1000000))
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


# --- Start and end times, over a few starts.
maps=() map_events=() exits=()
for _ in $(seq "$map_runs"); do
  start_program
  sleep 0.5
  close_program
  maps+=("$MAP_MS") map_events+=("$MAP_EVENT_MS") exits+=("$EXIT_MS")
done

# --- CPU over the windows, per load.
# cpu_ns PID: the run time of all the process's threads so far, in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
share() { awk -v ns="$1" -v ms="$2" 'BEGIN {printf "%.3f", 100 * ns / 1e6 / ms}'; }
# The Graph button's middle, in the window's client area.
graph_view() {
  local left top
  read -r left top < <(xwininfo -id "$WIN" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')
  xdotool mousemove $((left + 170)) $((top + 188)) click 1 mousemove 0 0
  for _ in $(seq 100); do
    [ "$(xwininfo -id "$WIN" | awk '/Width:/ {print $NF}')" = 395 ] && return
    sleep 0.05
  done
  echo "the Graph button did not widen the window" >&2
  exit 1
}
# measure_load NAME SCENARIO VIEW: REPS windows of SECONDS; the shares go to cpu-NAME and plant-NAME.
measure_load() {
  local name=$1 p0 c0 x0 t0 wall_ms i
  [ "$2" = busy ] || { stop_plant; start_plant "$2"; }
  start_program
  [ "$3" = dial ] || graph_view
  sleep 2  # past start-up
  : >"$tmp/cpu-$name"
  : >"$tmp/plant-$name"
  : >"$tmp/xserver-$name"
  for i in $(seq "$reps"); do
    c0=$(cpu_ns "$PID") p0=$(cpu_ns "$PLANT") x0=$(cpu_ns "$XPID") t0=$(now_ns)
    sleep "$seconds"
    wall_ms=$((($(now_ns) - t0) / 1000000))
    share $(($(cpu_ns "$PID") - c0)) "$wall_ms" >>"$tmp/cpu-$name"; echo >>"$tmp/cpu-$name"
    share $(($(cpu_ns "$PLANT") - p0)) "$wall_ms" >>"$tmp/plant-$name"; echo >>"$tmp/plant-$name"
    share $(($(cpu_ns "$XPID") - x0)) "$wall_ms" >>"$tmp/xserver-$name"; echo >>"$tmp/xserver-$name"
  done
  [ "$name" != busy ] || hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$PID/status")
  if [ -n "$profile_dir" ]; then
    mkdir -p "$profile_dir"
    perf record -q -g -F 999 -p "$PID" -o "$tmp/perf-$name.data" -- sleep "$profile_seconds" >/dev/null 2>&1 || true
    perf report -i "$tmp/perf-$name.data" --no-children --sort dso,sym --percent-limit 0.5 --stdio -g none \
      >"$profile_dir/$name.txt" 2>/dev/null || true
    perf report -i "$tmp/perf-$name.data" --children --sort sym --percent-limit 2 --stdio -g none \
      >"$profile_dir/$name-inclusive.txt" 2>/dev/null || true
  fi
  close_program
}
hwm=0 marks=0
wanted() { [[ $loads == *" $1 "* ]]; }
if wanted busy; then
  measure_load busy busy dial
  marks=$(grep -c 'W_Consistency_T2 [^"]' "$tmp/plant-busy.log" || true)
fi
! wanted still || measure_load still still dial
! wanted moving-dial || measure_load moving-dial moving dial
! wanted moving-graph || measure_load moving-graph moving graph
# measure_floor NAME COMMAND...: REPS windows of SECONDS of the command alone (the plant stopped);
# the shares go to floor-NAME.
measure_floor() {
  local name=$1 floor c0 x0 t0 wall_ms i
  shift
  "${pin[@]}" "$@" >"$tmp/floor-$name.out" 2>&1 &
  floor=$!
  pids+=("$floor")
  sleep 2
  : >"$tmp/floor-$name"
  : >"$tmp/xserver-floor-$name"
  for i in $(seq "$reps"); do
    c0=$(cpu_ns "$floor") x0=$(cpu_ns "$XPID") t0=$(now_ns)
    sleep "$seconds"
    wall_ms=$((($(now_ns) - t0) / 1000000))
    share $(($(cpu_ns "$floor") - c0)) "$wall_ms" >>"$tmp/floor-$name"; echo >>"$tmp/floor-$name"
    share $(($(cpu_ns "$XPID") - x0)) "$wall_ms" >>"$tmp/xserver-floor-$name"; echo >>"$tmp/xserver-floor-$name"
  done
  kill "$floor"
  wait "$floor" 2>/dev/null || true
}
# floor_start: FLOOR_MS, the bare Qt window's process start to the X server's map of its window.
floor_start() {
  local t0 floor watch map_ns
  watch_maps Floor
  watch=$WATCH
  t0=$(now_ns)
  "${pin[@]}" "$bin/konsivo_floor_window" still >/dev/null 2>&1 &
  floor=$!
  pids+=("$floor")
  for _ in $(seq 1000); do [ "$(wc -l <"$tmp/map-watch.out")" -ge 2 ] && break; sleep 0.01; done
  kill "$floor" "$watch" 2>/dev/null || true
  wait "$floor" "$watch" 2>/dev/null || true
  map_ns=$(awk 'NR == 2 {print $1}' "$tmp/map-watch.out")
  [ -n "$map_ns" ] || { echo "the bare Qt window was not mapped" >&2; exit 1; }
  FLOOR_MS=$(((map_ns - t0) / 1000000))
}
floor_maps=()
if wanted floors; then
  for _ in $(seq "$map_runs"); do
    floor_start
    floor_maps+=("$FLOOR_MS")
  done
  stop_plant
  measure_floor sleep-50 "$tmp/sleeper" 50
  measure_floor sleep-100 "$tmp/sleeper" 100
  measure_floor window-still "$bin/konsivo_floor_window" still
  measure_floor window-moving "$bin/konsivo_floor_window" moving
fi

if [ "$starts_only" != 0 ]; then
  echo "starts to window mapped (ms): ${maps[*]}"
  echo "starts to the map event (ms): ${map_events[*]}"
  echo "close to exit (ms): ${exits[*]}"
  printf '{"benchmarks": []}' >"$tmp/bench.json"
else
# --- Micro benchmarks.
# Only the benchmarks the table names: the others (a year of history, the slow disk) take minutes.
"${pin[@]}" "$bin/konsivo_bench" --benchmark_repetitions=5 --benchmark_format=json \
  --benchmark_filter='^BM_(Timer|ShowConsistency|DrawDial|NeedleUpdateTimesCheaperThanRedraw|MemShReadVar_)' \
  >"$tmp/bench.json" 2>"$tmp/bench.err"
fi

cpu_model=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1)
echo "Konsivo figures, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs ($cpu_model), pinned to $cores (the X server on $DISPLAY too); load average $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$tmp" "$hwm" "$seconds" "$reps" "$marks" "${maps[*]}" "${exits[*]}" "${map_events[*]}" "${floor_maps[*]}" <<'PY'
import json, statistics, sys
tmp, hwm, seconds, reps, marks, maps, exits, map_events, floor_maps = sys.argv[1:]
floor_maps = [float(x) for x in floor_maps.split()]
maps, exits = [float(x) for x in maps.split()], [float(x) for x in exits.split()]
map_events = [float(x) for x in map_events.split()]
all_runs = json.load(open(tmp + "/bench.json"))["benchmarks"]
runs = {b["name"]: b for b in all_runs if b.get("aggregate_name") == "median"}
def spread(values, fmt):
    values = sorted(values)
    return f"{fmt(statistics.median(values))}  ({fmt(values[0])} / {fmt(values[-1])})"
def shares(name):
    try:
        return [float(x) for x in open(f"{tmp}/{name}").read().split()]
    except FileNotFoundError:
        return []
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
if runs:  # none when only the starts were taken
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
        each = [ns(r) for r in all_runs if r["name"] == name and r.get("run_type") == "iteration"]
        row(label, spread(each, lambda v: f"{v:.1f} ns"), "<= 100 ns", ns(b) <= 100)
pct = lambda v: f"{v:.3f} %"
for name, label, target in (("busy", "whole program CPU, busy.scn, dial view", 1.0),
                            ("still", "whole program CPU, still.scn (nothing moves)", 0.05),
                            ("moving-dial", "whole program CPU, moving.scn, dial view", 0.25),
                            ("moving-graph", "whole program CPU, moving.scn, graph view", 0.2)):
    v = shares("cpu-" + name)
    if not v:
        continue
    row(label, spread(v, pct), f"<= {target:g} %", statistics.median(v) <= target)
    x = shares("xserver-" + name)
    if x:
        rows.append(("  X server CPU, the same windows", spread(x, pct), "", ""))
for name, label in (("busy", "konsivo-plant serve CPU, busy.scn"), ("still", "konsivo-plant serve CPU, still.scn"),
                    ("moving-dial", "konsivo-plant serve CPU, moving.scn")):
    v = shares("plant-" + name)
    if not v:
        continue
    row(label, spread(v, pct), "<= 0.1 %", statistics.median(v) <= 0.1)
for name, label in (("sleep-50", "floor: C program sleeping to the next 50 ms"),
                    ("sleep-100", "floor: C program sleeping to the next 100 ms"),
                    ("window-still", "floor: bare Qt window, 50 ms timer, still"),
                    ("window-moving", "floor: bare Qt window, line and label moving")):
    v = shares("floor-" + name)
    if v:
        rows.append((label, spread(v, pct), "", ""))
    x = shares("xserver-floor-" + name)
    if x and name.startswith("window"):
        rows.append(("  X server CPU, the same windows", spread(x, pct), "", ""))
if int(hwm):
    row("whole program peak RSS (VmHWM)", f"{int(hwm) / 1024:.1f} MB", "<= 60 MB", int(hwm) <= 60 * 1024)
row("process start to window mapped", spread(maps, lambda v: f"{v:.0f} ms"), "<= 250 ms", statistics.median(maps) <= 250)
row("  the same, to the server's map event", spread(map_events, lambda v: f"{v:.0f} ms"), "<= 250 ms", statistics.median(map_events) <= 250)
if floor_maps:
    rows.append(("  floor: bare Qt window, start to the map event", spread(floor_maps, lambda v: f"{v:.0f} ms"), "", ""))
row("close to exit", spread(exits, lambda v: f"{v:.0f} ms"), "<= 550 ms", statistics.median(exits) <= 550)
if int(hwm):
    row(f"runs ended (end marks) during the busy windows", marks, "", True)
print(f"CPU: {reps} windows of {seconds} s per load; starts: {len(maps)}; micro benchmarks: 5 repetitions. "
      "Each figure: median (min / max).")
w = [max(len(r[i]) for r in rows) for i in range(3)]
print(f"| {'figure':<{w[0]}} | {'measured':<{w[1]}} | {'target':<{w[2]}} |    |")
print(f"|{'-' * (w[0] + 2)}|{'-' * (w[1] + 2)}|{'-' * (w[2] + 2)}|----|")
for r in rows:
    print(f"| {r[0]:<{w[0]}} | {r[1]:<{w[1]}} | {r[2]:<{w[2]}} | {r[3]} |")
PY
