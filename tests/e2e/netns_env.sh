#!/usr/bin/env bash
# A private two-namespace network with its own DNS-SD daemon, for the
# end-to-end tests. Needs root.
#
#   netns_env.sh up DIR           make it; DIR/env holds its names and paths
#   netns_env.sh exec DIR app CMD run CMD in the namespace with the daemon,
#                                 DBUS_SYSTEM_BUS_ADDRESS set to its bus
#   netns_env.sh exec DIR peer CMD run CMD in the other namespace
#   netns_env.sh down DIR         stop what `up` started and remove it all
#
# Namespace and link names carry a random part, so parallel runs and reruns
# never collide. `down` is safe to run more than once and after a failed `up`.
set -euo pipefail

die() { echo "netns_env: $*" >&2; exit 1; }

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || die "usage: $0 up|exec|down DIR [app|peer CMD...]"

up() {
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    local id
    id=$(od -An -N3 -tx1 /dev/urandom | tr -d ' \n')
    local ns_app="zpe-app-$id" ns_peer="zpe-peer-$id"
    local veth_app="zpa$id" veth_peer="zpb$id"
    local run="$dir/run"
    mkdir -p "$run/dbus"
    cat >"$dir/env" <<ENV
NS_APP=$ns_app
NS_PEER=$ns_peer
VETH_APP=$veth_app
VETH_PEER=$veth_peer
ADDR_APP=10.200.0.1
ADDR_PEER=10.200.0.2
RUN_DIR=$run
DBUS_SYSTEM_BUS_ADDRESS=unix:path=$run/dbus/system_bus_socket
ENV
    # Record each piece as it is made, so that `down` undoes exactly that.
    ip netns add "$ns_app" && echo "$ns_app" >>"$dir/namespaces"
    ip netns add "$ns_peer" && echo "$ns_peer" >>"$dir/namespaces"
    ip link add "$veth_app" netns "$ns_app" type veth peer name "$veth_peer" netns "$ns_peer"
    local ns addr link
    for pair in "$ns_app 10.200.0.1 $veth_app" "$ns_peer 10.200.0.2 $veth_peer"; do
        read -r ns addr link <<<"$pair"
        ip -n "$ns" link set lo up
        ip -n "$ns" addr add "$addr/16" dev "$link"
        ip -n "$ns" link set "$link" up multicast on
        # python-zeroconf picks its interface by the multicast route.
        ip -n "$ns" route add 224.0.0.0/4 dev "$link"
    done

    cat >"$dir/avahi-daemon.conf" <<CONF
[server]
host-name=zpe-$id
use-ipv4=yes
use-ipv6=no
allow-interfaces=$veth_app
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
publish-aaaa-on-ipv4=no
publish-a-on-ipv6=no
[reflector]
enable-reflector=no
[rlimits]
CONF

    # Both daemons have fixed paths under /run: a private mount namespace
    # with our folder over /run keeps them apart from the system's.
    ip netns exec "$ns_app" unshare --mount --propagation private bash -c '
        set -e
        dir=$1 run=$2
        mount --bind "$run" /run
        dbus-daemon --system --fork --nopidfile --print-pid=3 3>"$dir/dbus.pid"
        for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
        avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$dir/avahi-daemon.conf" \
            >"$dir/avahi.log" 2>&1 </dev/null &
        echo $! >"$dir/avahi.pid"
    ' _ "$dir" "$run"
    for _ in $(seq 200); do
        grep -q "Server startup complete" "$dir/avahi.log" 2>/dev/null && return 0
        if ! kill -0 "$(cat "$dir/avahi.pid")" 2>/dev/null; then
            cat "$dir/avahi.log" >&2 || true
            die "avahi-daemon ended during start-up"
        fi
        sleep 0.05
    done
    cat "$dir/avahi.log" >&2 || true
    die "avahi-daemon did not finish its start-up in 10 s"
}

run_in() {
    dir=$(cd "$dir" && pwd)
    # shellcheck source=/dev/null
    . "$dir/env"
    local where=$1
    shift
    case $where in
    app) exec ip netns exec "$NS_APP" env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$@" ;;
    peer) exec ip netns exec "$NS_PEER" "$@" ;;
    *) die "exec: app or peer, not $where" ;;
    esac
}

stop_pid() {
    local file=$1 pid
    [ -f "$file" ] || return 0
    pid=$(tr -d ' \n' <"$file")
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$pid" 2>/dev/null || true
    rm -f "$file"
}

down() {
    [ -d "$dir" ] || return 0
    stop_pid "$dir/avahi.pid"
    stop_pid "$dir/dbus.pid"
    if [ -f "$dir/namespaces" ]; then
        while read -r ns; do
            # Whatever still runs in a namespace of ours was started by a test
            # in it; end it by its id before the namespace goes.
            for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
            ip netns del "$ns" 2>/dev/null || true
        done <"$dir/namespaces"
        rm -f "$dir/namespaces"
    fi
}

case $cmd in
up) up ;;
exec) shift 2; run_in "$@" ;;
down) down ;;
*) die "unknown command $cmd" ;;
esac
