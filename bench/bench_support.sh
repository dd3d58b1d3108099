# Sourced by the benchmarks: tools they need, their Release build trees, nginx on loopback.

# install_missing <command>:<package> ...: installs the packages of the commands not found.
install_missing() {
    local missing=() pair
    for pair in "$@"; do
        command -v "${pair%%:*}" >/dev/null || missing+=("${pair#*:}")
    done
    if ((${#missing[@]})); then
        echo "== installing ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

# build_bench_tree <folder> <ON|OFF: with the user interface> <target>...: a Release tree of
# its own, configured once, building only the targets named.
build_bench_tree() {
    local folder=$1 gui=$2
    shift 2
    echo "== building $* (Release, $folder)"
    if [[ ! -f $folder/build.ninja ]]; then
        cmake -S "$(dirname "${BASH_SOURCE[0]}")/.." -B "$folder" -G Ninja \
            -DCMAKE_BUILD_TYPE=Release -DCORVANE_GUI="$gui" -DCORVANE_TESTS=OFF >/dev/null
    fi
    local targets=() target
    for target in "$@"; do targets+=(--target "$target"); done
    cmake --build "$folder" "${targets[@]}" -j"$(nproc)" >/dev/null
}

# start_nginx: serves one folder on loopback.
# start_nginx <served folder> <work folder> [extra server lines]
# Sets nginx_pid and nginx_port; the first port is unthrottled. With extra lines a second server
# with them listens on nginx_slow_port.
start_nginx() {
    local root=$1 work=$2 extra=${3:-}
    read -r nginx_port nginx_slow_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
    local user_line="" slow_server=""
    if [[ $(id -u) -eq 0 ]]; then user_line="user root;"; fi
    if [[ -n $extra ]]; then
        slow_server="server { listen 127.0.0.1:$nginx_slow_port; root $root; $extra }"
    fi
    mkdir -p "$work/tmp"
    cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 2;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 512; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    default_type application/octet-stream;
    client_body_temp_path $work/tmp;
    proxy_temp_path $work/tmp;
    fastcgi_temp_path $work/tmp;
    uwsgi_temp_path $work/tmp;
    scgi_temp_path $work/tmp;
    server { listen 127.0.0.1:$nginx_port; root $root; }
    $slow_server
}
CONF
    nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
    nginx_pid=$!
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$nginx_port/" && break
        sleep 0.1
    done
}
