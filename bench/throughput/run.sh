#!/usr/bin/env bash
# Upload throughput and memory, side by side in one run, into one receiver:
# nginx on 127.0.0.1 that discards the body and answers `return 200 "ok";`.
# Senders: our driver (TransferHost::send + FileChunkSource), curl in its
# streaming form, and a raw TCP copy of the same bytes.
#
#   bench/throughput/run.sh [CHUNK_BYTES...]    (default: the built-in chunk size)
#
# Prints MB/s, CPU seconds per GiB and peak RSS per sender and file, and the
# ratios to curl. Uses the release build in build/upload-release.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/upload-release"
cmake --preset release -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target upload_driver raw_tcp_send -j8 >/dev/null
driver="$build/bench/throughput/upload_driver"
raw="$build/bench/throughput/raw_tcp_send"
chunks=("$@")
[ ${#chunks[@]} -eq 0 ] && chunks=(default)

work="$(mktemp -d "${TMPDIR:-/tmp}/upload-bench.XXXXXX")"
nginx_pid=""
cleanup() {
    if [ -n "$nginx_pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then
        kill "$nginx_pid"
        for _ in $(seq 50); do kill -0 "$nginx_pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

route=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0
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
url="http://127.0.0.1:$port/$route/upload"

echo "Generating files in $work ..."
head -c $((64 << 20)) /dev/urandom >"$work/f64m.bin"
# 4 GiB: the 64 MiB of random bytes repeated (dense, not sparse).
for _ in $(seq 64); do cat "$work/f64m.bin"; done >"$work/f4g.bin"
# Warm the page cache so that every sender reads from memory alike.
cat "$work/f64m.bin" "$work/f4g.bin" >/dev/null

# measure NAME FILE COMMAND... -> "elapsed user sys maxrss_kb"
measure() {
    local out="$work/time.$$"
    /usr/bin/time -f '%e %U %S %M' -o "$out" "$@" >"$work/out.$$" 2>&1 || {
        echo "FAILED: $*" >&2; cat "$work/out.$$" >&2; return 1; }
    cat "$out"
}

idle=$(measure "$driver" --idle | awk '{print $4}')
printf '\nidle RSS of the driver: %d KiB\n\n' "$idle"
printf '%-16s %-6s %10s %12s %12s %14s\n' sender file 'MB/s' 'CPU s/GiB' 'RSS KiB' 'RSS-idle KiB'

declare -A rate cpu
for file in f64m f4g; do
    path="$work/$file.bin"
    size=$(stat -c %s "$path")
    senders=(curl raw)
    for c in "${chunks[@]}"; do senders+=("driver:$c"); done
    for sender in "${senders[@]}"; do
        case "$sender" in
        curl) line=$(measure curl -sS -o /dev/null -X POST -H 'Expect:' -T "$path" "$url") ;;
        raw) line=$(measure "$raw" "$port" "/$route/upload" "$path") ;;
        driver:default) line=$(measure "$driver" "$port" "$path") ;;
        driver:*) line=$(measure "$driver" "$port" "$path" "${sender#driver:}") ;;
        esac
        read -r elapsed user sys rss <<<"$line"
        r=$(awk -v s="$size" -v e="$elapsed" 'BEGIN{printf "%.0f", s/(e>0?e:0.001)/1e6}')
        c=$(awk -v s="$size" -v u="$user" -v y="$sys" 'BEGIN{printf "%.3f", (u+y)/(s/1073741824)}')
        rate[$sender.$file]=$r
        cpu[$sender.$file]=$c
        extra=""
        [[ $sender == driver:* ]] && extra=$((rss - idle))
        printf '%-16s %-6s %10s %12s %12s %14s\n' "$sender" "$file" "$r" "$c" "$rss" "$extra"
    done
done

echo
echo "Ratios to curl (throughput: higher is better; CPU: lower is better):"
for file in f64m f4g; do
    for sender in raw "${chunks[@]/#/driver:}"; do
        awk -v n="$sender" -v f="$file" -v r="${rate[$sender.$file]}" -v rc="${rate[curl.$file]}" \
            -v c="${cpu[$sender.$file]}" -v cc="${cpu[curl.$file]}" \
            'BEGIN{printf "  %-16s %-6s throughput x%.2f  cpu x%.2f\n", n, f, r/rc, (cc>0?c/cc:0)}'
    done
done
