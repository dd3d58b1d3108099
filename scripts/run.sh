#!/usr/bin/env bash
# Starts Corvane. Without a [hosts] section in data/musicsetting.ini the bundled Vesk simulator
# is started on loopback and Corvane is pointed at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
CORVANE_TARGETS="corvane vesk-sim" "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin="$root/build/bin"
ini="$bin/data/musicsetting.ini"
sim_pid=""
cleanup() { [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

# The simulator serves when no real service is configured, or when the hosts it wrote last
# time are in the file (simulator=1); it rewrites them for the ports it got.
hosts_section=$(sed -n '/^\[hosts\]/I,/^\[/p' "$ini" 2>/dev/null || true)
if [[ -x "$bin/vesk-sim" ]] && { [[ -z "$hosts_section" ]] || grep -q '^simulator=1' <<<"$hosts_section"; }; then
    mkdir -p "$bin/data"
    # Taken out here and written back by the simulator once it listens.
    [[ -f "$ini" ]] && sed -i '/^simulator=1/d' "$ini"
    "$bin/vesk-sim" --demo --cert-dir "$bin/data/vesk-sim" --write-config "$ini" &
    sim_pid=$!
    for _ in $(seq 50); do
        grep -q '^simulator=1' "$ini" 2>/dev/null && break
        sleep 0.1
    done
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    exec_prefix=(xvfb-run -a)
else
    exec_prefix=()
fi
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
"${exec_prefix[@]}" "$bin/corvane"
