#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh <dir> [cmake options...]
# CORVANE_TARGETS, when set, names the targets to build instead of all of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
if [[ ! -f "$root/$dir/build.ninja" ]]; then
    cmake -S "$root" -B "$root/$dir" -G Ninja "$@"
fi
targets=()
for target in ${CORVANE_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$root/$dir" --parallel "$(nproc)" "${targets[@]}"
