#!/usr/bin/env bash
# The time left shown while one file goes out over a link held at a steady
# rate: two network namespaces joined by a veth pair, the sending end shaped
# by tbf; a receiver in the phone's namespace (receiver.py) reads the body,
# logs when it read how much, and answers 200 "ok"; a shell there plays the
# phone's control connection. compare.py then sets what the sender showed
# against what the receiver had read at the same moment.
# Needs root.
#
#   bench/time_left/run.sh [SIZE_MIB [RATE_MBIT]]    (default 2048 MiB, 200 Mbit/s)
#
# Prints one line a second (elapsed, sent, time left shown, remaining bytes
# over the link's payload rate, the error, the figures line) and a summary.
# The payload rate is the shaped rate less Ethernet, IP and TCP headers:
# 1448 payload bytes in each 1514-byte frame. Uses build/time-left-release.
set -euo pipefail

[ "$(id -u)" = 0 ] || { echo "time_left: needs root for network namespaces" >&2; exit 1; }

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/time-left-release"
size_mib=${1:-2048}
rate_mbit=${2:-200}
cmake --preset release-bench -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target time_left_driver -j8 >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/time-left-bench.XXXXXX")"
id=$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
ns_app="ztl-app-$id" ns_phone="ztl-phone-$id"
addr_app=10.201.0.1 addr_phone=10.201.0.2
nginx_pid="" phone_pid="" driver_pid=""
cleanup() {
    for pid in $phone_pid $driver_pid $nginx_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    ip netns del "$ns_app" 2>/dev/null || true
    ip netns del "$ns_phone" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$ns_app"
ip netns add "$ns_phone"
ip link add "zta$id" netns "$ns_app" type veth peer name "ztb$id" netns "$ns_phone"
ip -n "$ns_app" link set lo up
ip -n "$ns_phone" link set lo up
ip -n "$ns_app" addr add "$addr_app/24" dev "zta$id"
ip -n "$ns_phone" addr add "$addr_phone/24" dev "ztb$id"
ip -n "$ns_app" link set "zta$id" up
ip -n "$ns_phone" link set "ztb$id" up
# The upload's direction: computer to phone.
ip netns exec "$ns_app" tc qdisc add dev "zta$id" root tbf rate "${rate_mbit}mbit" burst 256kb latency 100ms

port=8080
ip netns exec "$ns_phone" /usr/bin/python3 "$root/bench/time_left/receiver.py" "$addr_phone" \
    "$port" "$work/received.log" >/dev/null &
nginx_pid=$!
for _ in $(seq 50); do
    ip netns exec "$ns_phone" ss -ltn | grep -q "$addr_phone:$port" && break
    sleep 0.1
done

# Sparse: its reads come from memory, so the link alone sets the pace.
truncate -s "${size_mib}M" "$work/file.bin"
payload=$((rate_mbit * 1000000 / 8 * 1448 / 1514))
echo "${size_mib} MiB over tbf ${rate_mbit} Mbit/s (payload ${payload} B/s):"

mkfifo "$work/driver.out"
ip netns exec "$ns_app" "$build/bench/time_left/time_left_driver" "$work/file.bin" "$payload" \
    "$work/shown.log" >"$work/driver.out" &
driver_pid=$!
exec 4<"$work/driver.out"
read -r _ control_port <&4
target='{"version":1,"device":"bench","type":"target","name":"bench","port":'$port
target+=',"route":"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0","session":"11111111-2222-3333-4444-555555555555"'
target+=',"maxBytes":1099511627776,"extensions":".bin"}'
# The phone holds its control connection open until the driver is done.
ip netns exec "$ns_phone" bash -c '
    exec 3<>"/dev/tcp/$1/$2"
    printf "%s\n" "$3" >&3
    exec sleep 3600' _ "$addr_app" "$control_port" "$target" &
phone_pid=$!
cat <&4
wait "$driver_pid"
driver_pid=""
wait "$nginx_pid" || true
nginx_pid=""
/usr/bin/python3 "$root/bench/time_left/compare.py" "$work/shown.log" "$work/received.log" \
    "$(stat -c %s "$work/file.bin")" "$payload"
