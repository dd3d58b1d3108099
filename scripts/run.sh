#!/usr/bin/env bash
# Starts Corvane. Without a [hosts] section in data/musicsetting.ini the bundled Vesk simulator
# is started on loopback and Corvane is pointed at it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo

bin="$root/build/bin"
ini="$bin/data/musicsetting.ini"
sim_pid=""
cleanup() { [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [[ -x "$bin/vesk-sim" ]] && ! grep -qi '^\[hosts\]' "$ini" 2>/dev/null; then
    mkdir -p "$bin/data"
    "$bin/vesk-sim" --demo --data "$bin/data" &
    sim_pid=$!
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    exec_prefix=(xvfb-run -a)
else
    exec_prefix=()
fi
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
"${exec_prefix[@]}" "$bin/corvane"
