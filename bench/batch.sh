#!/usr/bin/env bash
# Times a batch of many songs, as users download playlists: 200 files of 4 MiB from nginx on
# loopback, 3 at a time with 3 connections each. Corvane's download queue and engine run the
# address list (bench/batch/queue_batch_bench.cpp: tasks created on a small pool, the queue run
# as the download list runs it); aria2c runs it with -i list -j3 -x3 -s3 -k1M, and curl as a loop
# of 3 parallel transfers. Each figure is the median of alternating runs, every file checked.
# Then 1,000 songs of 1 MiB through the queue check that memory does not grow over a long batch
# (measured from the 200th song on, once the allocator's per-thread arenas are warm).
# Usage: bench/batch.sh [runs]   (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
files=200

# shellcheck source=bench_support.sh
source "$root/bench/bench_support.sh"
install_missing nginx:nginx-light aria2c:aria2 curl:curl
build=$root/build-bench
build_bench_tree "$build" OFF queue_batch_bench
driver=$build/bin/queue_batch_bench

serve=$(mktemp -d /dev/shm/corvane-batch.XXXXXX)
out=$build/batch-out
mkdir -p "$out"
nginx_pid=
cleanup() {
    if [[ -n $nginx_pid ]]; then
        kill "$nginx_pid" 2>/dev/null || true
        wait "$nginx_pid" 2>/dev/null || true
    fi
    rm -rf "$serve" "$out"
}
trap cleanup EXIT

echo "== making $files files of 4 MiB and 1000 of 1 MiB on tmpfs"
mkdir -p "$serve/songs" "$serve/long"
for ((i = 1; i <= files; i++)); do
    head -c $((4 * 1024 * 1024)) /dev/urandom >"$serve/songs/song$i.mp3"
done
head -c $((1024 * 1024)) /dev/urandom >"$serve/long.bin"
for ((i = 1; i <= 1000; i++)); do ln "$serve/long.bin" "$serve/long/song$i.mp3"; done

start_nginx "$serve" "$serve"
list=$serve/list.txt
for ((i = 1; i <= files; i++)); do
    echo "http://127.0.0.1:$nginx_port/songs/song$i.mp3"
done >"$list"

command_for() {
    case $1 in
        corvane) echo "$driver $list $out 3 3" ;;
        aria2c) echo "aria2c -q -i $list -j3 -x3 -s3 -k1M --allow-overwrite=true -d $out" ;;
        curl) echo "xargs -P3 -n1 curl -s -f -O --output-dir $out" ;;
    esac
}

# One run: prints the wall time; every file must equal the served one.
run_once() {
    local tool=$1
    rm -rf "${out:?}"/* "$out"/.incomplete
    sync
    local start end
    start=$(date +%s.%N)
    if [[ $tool == curl ]]; then
        # shellcheck disable=SC2046
        $(command_for curl) <"$list"
    else
        # shellcheck disable=SC2046
        $(command_for "$tool") >/dev/null
    fi
    end=$(date +%s.%N)
    for ((i = 1; i <= files; i++)); do
        if ! cmp -s "$out/song$i.mp3" "$serve/songs/song$i.mp3"; then
            echo "$tool wrote a wrong song$i.mp3" >&2
            exit 1
        fi
    done
    python3 -c "print(f'{$end - $start:.3f}')"
}

tools=(corvane aria2c curl)
declare -A walls
echo "== $files x 4 MiB, 3 at a time, 3 connections each ($runs runs each, alternating)"
for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < ${#tools[@]}; i++)); do
        tool=${tools[$(((i + r) % ${#tools[@]}))]}
        wall=$(run_once "$tool")
        walls[$tool]+="$wall "
        echo "run $((r + 1)) $tool: $wall s"
    done
done

echo "== 1000 x 1 MiB through the queue: resident memory after the first 200 and at the end"
for ((i = 1; i <= 1000; i++)); do
    echo "http://127.0.0.1:$nginx_port/long/song$i.mp3"
done >"$serve/long.txt"
rm -rf "${out:?}"/*
read -r rss_warm rss_end < <("$driver" "$serve/long.txt" "$out" 3 3)
rm -rf "${out:?}"/*

median() { python3 -c 'import statistics, sys; print(f"{statistics.median(map(float, sys.argv[1:])):.3f}")' $1; }
for tool in "${tools[@]}"; do
    echo "$tool: median wall $(median "${walls[$tool]}") s"
done
echo "queue 1000 songs: RSS $((rss_warm / 1024)) MiB after 200, $((rss_end / 1024)) MiB at the end," \
    "growth $(python3 -c "print(f'{($rss_end - $rss_warm) / $rss_warm * 100:.1f}')")%"
echo "batch ${files}x4MiB wall ratio corvane/curl: $(python3 -c \
    "print(f'{$(median "${walls[corvane]}") / $(median "${walls[curl]}"):.3f}')")"
echo "batch ${files}x4MiB wall ratio corvane/aria2c: $(python3 -c \
    "print(f'{$(median "${walls[corvane]}") / $(median "${walls[aria2c]}"):.3f}')")"
