#!/usr/bin/env bash
# Times the UI thread's upkeep of the completed list while a batch of 1,000 songs lands in a
# download folder of 10,000 files (bench/library/library_upkeep_bench.cpp): each finished download
# adds its row from its one file, and the folder watcher's look, at most one every two seconds,
# checks the folder's names for changes made outside the program. The songs land at 50 a second,
# each written in the partial folder and renamed into place as the engine does. The floor is one
# full scan of the final folder, measured in the same run; the figures are medians of 5 runs.
# (Rescanning the whole folder for every finished song, as before, costs about one full scan per
# song: a ratio near the number of songs.)
# Usage: bench/library.sh [runs] [songs-per-second]   (defaults 5 and 50)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
pace=${2:-50}

# shellcheck source=bench_support.sh
source "$root/bench/bench_support.sh"
build=$root/build-bench
build_bench_tree "$build" OFF library_upkeep_bench

folder=$(mktemp -d "${TMPDIR:-/tmp}/corvane-library.XXXXXX")
trap 'rm -rf "$folder"' EXIT

echo "== 10000 files, 1000 songs landing at $pace a second, $runs runs"
result=$("$build/bin/library_upkeep_bench" "$folder/songs" 10000 1000 "$pace" "$runs" | tee /dev/stderr |
    tail -1)
read -r _ total floor ratio <<<"$result"
echo "upkeep of 1000 landed songs: $total ms; one full scan of the final folder: $floor ms"
echo "library upkeep ratio total/one-full-scan: $ratio"
