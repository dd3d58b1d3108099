#!/usr/bin/env bash
# Compares Corvane's idle footprint and start-up with a floor: a plain Qt Widgets window of the
# same size with one table view (bench/footprint/floor_window.cpp). Both run under one Xvfb, in
# alternating runs; each run measures the time from exec until the first top-level window is
# mapped, and the resident memory summed over the program and every process it started after
# 5 s idle (bench/footprint/window_clock.cpp). Corvane runs as the run command starts it: not
# signed in, with the bundled simulator as its service. Figures are medians.
# Usage: bench/footprint.sh [runs]   (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
idle=5

"$root/scripts/setup.sh"
# shellcheck source=bench_support.sh
source "$root/bench/bench_support.sh"
build=$root/build-bench-gui
build_bench_tree "$build" ON corvane corvane_browser_module vesk-sim footprint_floor_window \
    footprint_window_clock
bin=$build/bin

work=$(mktemp -d)
sim_pid=
xvfb_pid=
cleanup() {
    for pid in $sim_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A fresh program folder each time the bench runs: settings from the simulator, no sign-in.
rm -rf "$bin/data"
mkdir -p "$bin/data"
"$bin/vesk-sim" --demo --cert-dir "$work/sim" --write-config "$bin/data/musicsetting.ini" \
    >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    grep -q '^simulator=1' "$bin/data/musicsetting.ini" 2>/dev/null && break
    sleep 0.1
done

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
export DISPLAY=$display
unset QT_QPA_PLATFORM
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

: >"$work/corvane.txt"
: >"$work/floor.txt"
for run in $(seq "$runs"); do
    "$bin/footprint_window_clock" "$idle" "$bin/corvane" >>"$work/corvane.txt"
    "$bin/footprint_window_clock" "$idle" "$bin/footprint_floor_window" >>"$work/floor.txt"
    echo "run $run: corvane $(tail -1 "$work/corvane.txt")  floor $(tail -1 "$work/floor.txt")" \
        "(start s, RSS KiB)"
done

python3 - "$work/corvane.txt" "$work/floor.txt" <<'PY'
import statistics, sys
def medians(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return (statistics.median(float(r[0]) for r in rows),
            statistics.median(int(r[1]) for r in rows))
corvane_start, corvane_rss = medians(sys.argv[1])
floor_start, floor_rss = medians(sys.argv[2])
print(f"corvane: start {corvane_start * 1000:.0f} ms, idle RSS {corvane_rss / 1024:.1f} MiB")
print(f"floor:   start {floor_start * 1000:.0f} ms, idle RSS {floor_rss / 1024:.1f} MiB")
print(f"footprint idle RSS ratio corvane/floor: {corvane_rss / floor_rss:.2f}")
print(f"footprint start ratio corvane/floor: {corvane_start / floor_start:.2f}")
PY
