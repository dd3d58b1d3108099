#!/usr/bin/env bash
# Times the download engine (bench/download/engine_download_bench) against curl (one connection),
# aria2c -x3 -s3 -k1M and axel -n 3 on a local nginx: 1 GiB at full speed (wall, CPU, peak RSS)
# and 64 MiB from a server with limit_rate 8m (wall). Files are served from tmpfs and written to
# the project's disk; each figure is the median of alternating runs.
# nginx applies limit_rate per request and lets the first second's worth through at once, so a
# 1 MiB block request is never slowed by it. The same 64 MiB are therefore also fetched from
# bench/download/stream_bench_server, which paces every reply from its first byte.
# Last, bench/download/tag_bench: a 40 MB FLAC of the simulator downloaded by the engine with and
# without the song-tag step, and the tag step alone (the engine runs above do not tag).
# Usage: bench/download.sh [runs]   (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}

# shellcheck source=bench_support.sh
source "$root/bench/bench_support.sh"
install_missing nginx:nginx-light aria2c:aria2 axel:axel curl:curl
build=$root/build-bench
build_bench_tree "$build" OFF engine_download_bench stream_bench_server tag_bench
engine=$build/bin/engine_download_bench

serve=$(mktemp -d /dev/shm/corvane-bench.XXXXXX)
out=$build/download-out
mkdir -p "$out"
nginx_pid=
paced_pid=
cleanup() {
    for pid in $nginx_pid $paced_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$serve" "$out"
}
trap cleanup EXIT

echo "== making the files on tmpfs"
head -c $((1024 * 1024 * 1024)) /dev/urandom >"$serve/big.bin"
head -c $((64 * 1024 * 1024)) /dev/urandom >"$serve/small.bin"

start_nginx "$serve" "$serve" "limit_rate 8m;"
fast_port=$nginx_port
slow_port=$nginx_slow_port

# The paced stream server: 64 MiB at 8 MiB/s per reply; it prints its port and the SHA-256.
"$build/bin/stream_bench_server" $((64 * 1024 * 1024)) $((8 * 1024 * 1024)) \
    < <(while kill -0 $$ 2>/dev/null; do sleep 1; done) >"$serve/paced.txt" &
paced_pid=$!
for _ in $(seq 100); do
    [[ -s $serve/paced.txt ]] && break
    sleep 0.1
done
read -r paced_port paced_sha <"$serve/paced.txt"

# Runs one download and prints "wall cpu peak_rss_kib"; the output file is checked afterwards.
measure() {
    python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
code = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
if code != 0:
    sys.exit("download failed: " + " ".join(sys.argv[1:]))
print(f"{wall:.3f} {usage.ru_utime + usage.ru_stime:.3f} {usage.ru_maxrss}")
PY
}

command_for() {  # tool url file
    case $1 in
        engine) echo "$engine $2 $out/$3 3" ;;
        # The control file saved every 100 ms instead of every 2 s: a bound on what saving it costs.
        engine_saves) echo "$engine $2 $out/$3 3 100" ;;
        curl) echo "curl -s -o $out/$3 $2" ;;
        aria2c) echo "aria2c -q -x3 -s3 -k1M --allow-overwrite=true --auto-file-renaming=false -d $out -o $3 $2" ;;
        axel) echo "axel -q -n 3 -o $out/$3 $2" ;;
    esac
}

declare -A results
# The output is the served file (a path) or has the given SHA-256.
verify() {  # output expected
    if [[ -f $2 ]]; then
        cmp -s "$1" "$2"
    else
        [[ $(sha256sum "$1" | cut -d' ' -f1) == "$2" ]]
    fi
}

run_series() {  # label url file expected tools...
    local label=$1 url=$2 file=$3 expected=$4
    shift 4
    local tools=("$@")
    for ((r = 0; r < runs; r++)); do
        for ((i = 0; i < ${#tools[@]}; i++)); do
            local tool=${tools[$(((i + r) % ${#tools[@]}))]}
            rm -f "$out"/*
            sync
            local figures
            # shellcheck disable=SC2046
            figures=$(measure $(command_for "$tool" "$url" "$file"))
            if ! verify "$out/$file" "$expected"; then
                echo "$tool wrote a wrong $file" >&2
                exit 1
            fi
            results[$label,$tool]+="$figures;"
        done
    done
    rm -f "$out"/*
    sync
}

median() {  # "a b c;a b c;..." field -> median of that field
    python3 -c '
import statistics, sys
rows = [r.split() for r in sys.argv[1].split(";") if r]
print(f"{statistics.median(float(r[int(sys.argv[2])]) for r in rows):.3f}")' "$1" "$2"
}

echo "== 1 GiB, 3 threads, unthrottled ($runs runs each, alternating)"
big_tools=(engine engine_saves curl aria2c axel)
run_series big "http://127.0.0.1:$fast_port/big.bin" big.bin "$serve/big.bin" "${big_tools[@]}"
echo "== 64 MiB, 3 threads, nginx limit_rate 8m ($runs runs each, alternating)"
small_tools=(engine aria2c axel)
run_series small "http://127.0.0.1:$slow_port/small.bin" small.bin "$serve/small.bin" \
    "${small_tools[@]}"
echo "== 64 MiB, 3 threads, every reply paced to 8 MiB/s ($runs runs each, alternating)"
run_series paced "http://127.0.0.1:$paced_port/small.bin" small.bin "$paced_sha" \
    "${small_tools[@]}"

printf '%-12s %10s %10s %14s\n' tool "wall s" "cpu s" "peak RSS MiB"
for tool in "${big_tools[@]}"; do
    rss=$(median "${results[big,$tool]}" 2)
    printf '%-12s %10s %10s %14.1f\n' "$tool" "$(median "${results[big,$tool]}" 0)" \
        "$(median "${results[big,$tool]}" 1)" "$(python3 -c "print($rss / 1024)")"
done
echo "64 MiB, wall s (floor for 3 connections at 8 MiB/s: 2.667 s):"
printf '%-8s %14s %14s\n' tool "limit_rate 8m" "paced 8 MiB/s"
for tool in "${small_tools[@]}"; do
    printf '%-8s %14s %14s\n' "$tool" "$(median "${results[small,$tool]}" 0)" \
        "$(median "${results[paced,$tool]}" 0)"
done

ratio() { python3 -c "print(f'{$1 / $2:.3f}')"; }
engine_wall=$(median "${results[big,engine]}" 0)
aria_wall=$(median "${results[big,aria2c]}" 0)
echo "engine CPU / curl CPU (1 GiB): $(ratio "$(median "${results[big,engine]}" 1)" \
    "$(median "${results[big,curl]}" 1)")"
echo "engine peak RSS (1 GiB): $(python3 -c "print(f'{$(median "${results[big,engine]}" 2) / 1024:.1f}')") MiB"
echo "download 64MiB paced 3 threads wall ratio engine/aria2c: $(ratio \
    "$(median "${results[paced,engine]}" 0)" "$(median "${results[paced,aria2c]}" 0)")"
echo "download 1GiB 3 threads wall ratio engine/aria2c: $(ratio "$engine_wall" "$aria_wall")"
echo "control file saved every 100 ms / every 2 s, 1 GiB wall ratio: $(ratio \
    "$(median "${results[big,engine_saves]}" 0)" "$engine_wall")"
echo "download 64MiB throttled 3 threads wall ratio engine/aria2c: $(ratio \
    "$(median "${results[small,engine]}" 0)" "$(median "${results[small,aria2c]}" 0)")"
echo "== song tags on a 40 MB FLAC ($runs runs each, alternating)"
"$build/bin/tag_bench" "$out/tags" 40 "$runs"
