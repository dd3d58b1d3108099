# Sourced by the benchmarks: starts nginx on loopback, serving one folder.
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
