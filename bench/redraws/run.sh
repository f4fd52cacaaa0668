#!/usr/bin/env bash
# The send screen's redraws while one file goes out at full speed, into
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`.
#
#   bench/redraws/run.sh [SIZE_GIB]    (default 4)
#
# The file is sparse (reads come from the page cache, as fast as memory).
# Prints the builds the batch made, its percent steps and its seconds.
# Uses the release build in build/redraws-release.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/redraws-release"
size_gib=${1:-4}
cmake --preset release -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target redraw_count -j8 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/redraws-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill "$nginx_pid"
        for _ in $(seq 50); do kill -0 "$nginx_pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/temp"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $work/nginx/temp/body;
    proxy_temp_path $work/nginx/temp/proxy;
    fastcgi_temp_path $work/nginx/temp/fastcgi;
    uwsgi_temp_path $work/nginx/temp/uwsgi;
    scgi_temp_path $work/nginx/temp/scgi;
    client_max_body_size 0;
    server {
        listen 127.0.0.1:$port;
        location / { return 200 "ok"; }
    }
}
CONF
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do
    (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

truncate -s "${size_gib}G" "$work/file.bin"
echo "${size_gib} GiB sparse file:"
"$build/bench/redraws/redraw_count" "$port" "$work/file.bin"
