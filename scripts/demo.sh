#!/usr/bin/env bash
# The demo: builds the program and the plant simulator, lays out a program folder in demo/, starts
# the simulator with a scenario of measurement runs and then the program against it. Without a
# desktop ($DISPLAY unset) the window opens on a virtual X screen and screenshots are left in demo/.
# --windows plays the same with the Windows edition under Wine (scripts/windows.sh builds it) in
# demo-windows/, konsivo-plant.exe serving konsivo.exe, and leaves its screenshots there.
#
#   bash scripts/demo.sh [--windows] [--seconds N] [--scenario FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=40
scenario=$root/tools/scenarios/run-class2.scn
windows=
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=1; shift ;;
    --seconds) seconds=$2; shift 2 ;;
    --scenario) scenario=$(realpath "$2"); shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "demo: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [ -n "$windows" ]; then
  bash scripts/windows.sh
  demo=$root/demo-windows
  rm -rf "$demo"
  cp -r build-windows/dist "$demo"
  mkdir -p "$demo/status"
else
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKONSIVO_TESTS=OFF -DKONSIVO_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"

demo=$root/demo
rm -rf "$demo"
mkdir -p "$demo/status"
cp build/bin/konsivo.bin build/bin/libsh.so build/bin/konsivo-plant build/bin/konsivo-runs "$demo/"
fi
# The paths relative to the program folder, where both editions start.
cat > "$demo/konsivo.ini" <<INI
[General]
StatusFilePath=status/konsivo.sta
SettingsPath=konsivo-settings.ini
[S_Consistency]
S1=40
S2=80
S3=110
S4=140
S5=60
TimeControl1=10
TimeControl2=20
[Position]
Left=100
Top=100
INI
cat > "$demo/konsivo-settings.ini" <<INI
[Consist]
V1=Sand
V2=Gravel
V3=Cement
V4=Water
V5=Fly ash
V6=Additive
V7=Plastic.
V8=Retarder
R1=0.35
R2=0.5
R3=1
R4=0.42
R5=0
R6=0.07
R7=0.2
R8=0.9
INI

export LIBSH_SEGMENT=/konsivo-demo-$$
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
  pids+=($!)
  read -r -u 3 dnum
  export DISPLAY=:$dnum
  headless=1
  echo "demo: no desktop, the window opens on the virtual screen $DISPLAY"
fi

echo "demo: plant simulator playing $(basename "$scenario")"
if [ -n "$windows" ]; then
  # A Wine prefix of the demo's own, its wine server ended with the demo.
  export WINEPREFIX=$demo/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  cp "$scenario" "$demo/scenario.scn"
  trap 'cleanup; wineserver -k 2>/dev/null || true' EXIT
  (cd "$demo" && exec wine konsivo-plant.exe serve --scenario scenario.scn) >"$demo/plant.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1200); do grep -q serving "$demo/plant.log" 2>/dev/null && break; sleep 0.05; done
  echo "demo: starting $demo/konsivo.exe under Wine for $seconds s"
  (cd "$demo" && exec wine konsivo.exe) &
else
  "$demo/konsivo-plant" serve --scenario "$scenario" &
  pids+=($!)
  for _ in $(seq 100); do "$demo/konsivo-plant" list >/dev/null 2>&1 && break; sleep 0.05; done
  echo "demo: starting $demo/konsivo.bin for $seconds s"
  (cd "$demo" && exec ./konsivo.bin) &
fi
prog=$!
pids+=($prog)

# On the virtual screen nobody can click: the demo presses Graph itself half way, so the
# screenshots show the dial first and then the time graph of the run.
press_graph() {
  local win
  win=$(xdotool search --onlyvisible --name '^Consistency' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] || return 0
  # The Graph button stands at client (142, 180), 57 x 17.
  xdotool mousemove --window "$win" 170 188 click 1 2>/dev/null || true
  echo "demo: pressed Graph"
}

for ((t = 1; t <= seconds; t++)); do
  sleep 1
  kill -0 "$prog" 2>/dev/null || break
  if [ -n "${headless:-}" ]; then
    (( t == seconds / 2 )) && press_graph
    if (( t % 10 == 0 )); then
      import -window root "$demo/screen-$t.png" 2>/dev/null && echo "demo: screenshot $demo/screen-$t.png"
    fi
  fi
done
if [ -n "$windows" ]; then
  # Closed as the operator closes it: WM_CLOSE.
  (cd "$demo" && wine taskkill /im konsivo.exe) >/dev/null 2>&1 || true
else
  kill -TERM "$prog" 2>/dev/null || true
fi
wait "$prog" 2>/dev/null || true

echo "demo: the program's log ($demo/data/konsivo.log):"
cat "$demo/data/konsivo.log"
echo "demo: status file: $(tr -d '\r' < "$demo/status/konsivo.sta" | tr '\n' ' ')"
if [ -z "$windows" ]; then
  echo "demo: the runs kept in the history (demo/konsivo-runs list):"
  (cd "$demo" && ./konsivo-runs list) || true
else
  echo "demo: the run records: $(ls "$demo/data/runs" 2>/dev/null | tr '\n' ' ')"
fi
