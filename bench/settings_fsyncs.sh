#!/usr/bin/env bash
# The fsyncs of the settings handlers as strace sees them, beside the count that konsivo_bench
# takes itself: each settings benchmark runs once under strace with a fixed number of iterations
# (ITERATIONS, default 200), and the fsyncs of files in its folder (the settings file or the main
# INI file, synced under their temporary names) are divided by them.
#
#   bash bench/settings_fsyncs.sh [BIN_DIR]
#
# BIN_DIR is a build's bin folder holding konsivo_bench (default build-rel/bin). The files go
# under KONSIVO_BENCH_DIR, or the current directory; either must be on a real disk.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build-rel/bin}" && pwd)
for t in strace python3; do
  command -v "$t" >/dev/null || { echo "settings_fsyncs.sh: $t is not installed" >&2; exit 1; }
done
[ -x "$bin/konsivo_bench" ] || { echo "settings_fsyncs.sh: $bin/konsivo_bench has not been built" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/konsivo-fsyncs.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

printf '%-28s %12s %18s %18s\n' benchmark iterations "fsyncs (strace)" "fsyncs (counted)"
for name in BM_UpDownRelease BM_UpDownReleaseKeyByKey BM_LevelSave BM_LevelSaveKeyByKey; do
  KONSIVO_BENCH_ITERATIONS=${ITERATIONS:-200} strace -f -y -e trace=fsync -o "$tmp/$name.trace" \
    "$bin/konsivo_bench" --benchmark_filter="^$name/" --benchmark_format=json \
    >"$tmp/$name.json" 2>/dev/null
  python3 - "$name" "$tmp/$name.trace" "$tmp/$name.json" <<'PY'
import json, re, sys
name, trace, report = sys.argv[1:]
run = json.load(open(report))["benchmarks"][0]
# fsync(3</some/folder/konsivo-bench-settings-PID-N/.settings.ini.AbC123>) = 0
synced = [m for m in re.finditer(r"fsync\(\d+<([^>]*)>\)", open(trace).read())
          if "/konsivo-bench-settings-" in m.group(1)]
print(f"{name:<28} {run['iterations']:>12} {len(synced) / run['iterations']:>18.2f} "
      f"{run['fsyncs_per_handler']:>18.2f}")
PY
done
