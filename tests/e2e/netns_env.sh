#!/usr/bin/env bash
# A private two-namespace network with its own DNS-SD daemon, for the
# end-to-end tests. Needs root.
#
#   netns_env.sh up DIR [--peer-daemon]
#                                 make it; DIR/env holds its names and paths.
#                                 With --peer-daemon the other namespace gets
#                                 a DNS-SD daemon of its own too (a second
#                                 computer that publishes services)
#   netns_env.sh exec DIR app CMD run CMD in the namespace with the daemon,
#                                 DBUS_SYSTEM_BUS_ADDRESS set to its bus
#   netns_env.sh exec DIR peer CMD run CMD in the other namespace (with the
#                                 peer daemon's bus, when it has one)
#   netns_env.sh restart DIR      stop the app namespace's avahi-daemon and
#                                 start it again, as a package upgrade does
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
    local peer_daemon=0
    [ "${1:-}" = --peer-daemon ] && peer_daemon=1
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

    start_daemons "$ns_app" "$veth_app" "zpe-$id" ""
    if [ "$peer_daemon" = 1 ]; then
        mkdir -p "$dir/peer-run/dbus"
        echo "PEER_DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/peer-run/dbus/system_bus_socket" >>"$dir/env"
        start_daemons "$ns_peer" "$veth_peer" "zpe-peer-$id" "peer-"
    fi
}

# Starts dbus-daemon and avahi-daemon in namespace NS, watching only LINK,
# under host name HOST; their files in DIR carry the prefix PREFIX.
start_daemons() {
    local ns=$1 link=$2 host=$3 prefix=$4
    cat >"$dir/${prefix}avahi-daemon.conf" <<CONF
[server]
host-name=$host
use-ipv4=yes
use-ipv6=no
allow-interfaces=$link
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
    ip netns exec "$ns" unshare --mount --propagation private bash -c '
        set -e
        dir=$1 run=$2 prefix=$3
        mount --bind "$run" /run
        dbus-daemon --system --fork --nopidfile --print-pid=3 3>"$dir/${prefix}dbus.pid"
        for _ in $(seq 100); do [ -S /run/dbus/system_bus_socket ] && break; sleep 0.05; done
    ' _ "$dir" "$dir/${prefix}run" "$prefix"
    start_avahi "$prefix"
}

# Starts avahi-daemon beside the running dbus-daemon of PREFIX, in the same
# network and mount namespaces, and waits until it serves.
start_avahi() {
    local prefix=$1 log="$dir/${1}avahi.log"
    : >"$log"
    nsenter --target "$(tr -d ' \n' <"$dir/${prefix}dbus.pid")" --net --mount \
        avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$dir/${prefix}avahi-daemon.conf" \
        >"$log" 2>&1 </dev/null &
    echo $! >"$dir/${prefix}avahi.pid"
    for _ in $(seq 200); do
        grep -q "Server startup complete" "$log" 2>/dev/null && return 0
        if ! kill -0 "$(cat "$dir/${prefix}avahi.pid")" 2>/dev/null; then
            cat "$log" >&2 || true
            die "avahi-daemon ended during start-up"
        fi
        sleep 0.05
    done
    cat "$log" >&2 || true
    die "avahi-daemon did not finish its start-up in 10 s"
}

restart() {
    dir=$(cd "$dir" && pwd)
    stop_pid "$dir/avahi.pid"
    # A daemon that stops cleanly removes its pid file; one that was killed
    # leaves it, and the next one would refuse to start.
    rm -f "$dir/run/avahi-daemon/pid"
    start_avahi ""
}

run_in() {
    dir=$(cd "$dir" && pwd)
    # shellcheck source=/dev/null
    . "$dir/env"
    local where=$1
    shift
    case $where in
    app) exec ip netns exec "$NS_APP" env DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" "$@" ;;
    peer)
        if [ -n "${PEER_DBUS_SYSTEM_BUS_ADDRESS:-}" ]; then
            exec ip netns exec "$NS_PEER" env DBUS_SYSTEM_BUS_ADDRESS="$PEER_DBUS_SYSTEM_BUS_ADDRESS" "$@"
        fi
        exec ip netns exec "$NS_PEER" "$@"
        ;;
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
    local prefix
    for prefix in "" peer-; do
        stop_pid "$dir/${prefix}avahi.pid"
        stop_pid "$dir/${prefix}dbus.pid"
    done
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
up) up "${3:-}" ;;
restart) restart ;;
exec) shift 2; run_in "$@" ;;
down) down ;;
*) die "unknown command $cmd" ;;
esac
