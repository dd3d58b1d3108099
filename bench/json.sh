#!/usr/bin/env bash
# Times JSON文档 against nlohmann::json on generated service replies (a 40-song search reply,
# 1,000- and 10,000-song playlist replies): parse alone, and parse plus reading every field the
# search and playlist pages read. Both run side by side in one process; each figure is the median
# CPU time of several repetitions. The last line is the ratio for the 10,000-song extract.
# Usage: bench/json.sh [repetitions]   (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
repetitions=${1:-7}

missing=()
[[ -f /usr/include/nlohmann/json.hpp ]] || missing+=(nlohmann-json3-dev)
[[ -f /usr/include/benchmark/benchmark.h ]] || missing+=(libbenchmark-dev)
if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build=$root/build-bench-json
echo "== building json_bench (Release, $build)"
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_GUI=OFF \
        -DCORVANE_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target json_bench -j2 >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build/bin/json_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.5 \
    --benchmark_out="$results" --benchmark_out_format=json >&2

python3 - "$results" <<'PY'
import json
import sys

with open(sys.argv[1]) as f:
    rows = json.load(f)["benchmarks"]
median = {r["run_name"]: r["cpu_time"] for r in rows if r.get("aggregate_name") == "median"}

def ms(name):
    return median[name]

print("median CPU time in ms (corvane / nlohmann = ratio):")
for reply in ("search-40", "playlist-1000", "playlist-10000"):
    for step in ("parse", "extract"):
        ours = ms(f"{reply}/corvane/{step}")
        theirs = ms(f"{reply}/nlohmann/{step}")
        print(f"json {reply} {step}: {ours:.3f} / {theirs:.3f} = {ours / theirs:.2f}")
scale = ms("playlist-10000/corvane/extract") / ms("playlist-1000/corvane/extract")
print(f"json 10000-song extract / 1000-song extract (corvane): {scale:.1f}")
ratio = ms("playlist-10000/corvane/extract") / ms("playlist-10000/nlohmann/extract")
print(f"json 10000-song extract ratio corvane/nlohmann: {ratio:.2f}")
PY
