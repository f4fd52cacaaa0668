#!/usr/bin/env bash
# The start script's hint about the DNS-SD daemon, against a real one on a
# private system bus: silent while the daemon answers; the hint when the
# daemon hangs with its bus name held, when it is gone but its PID file
# names a live process (which is what avahi-daemon --check reads), and when
# there is no system bus at all.
#
# usage: dnssd_hint_test.sh HINT_SCRIPT
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

hint=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and a private avahi-daemon need root"
need_tools ip unshare nsenter dbus-daemon dbus-send avahi-daemon

make_work hint
"$here/netns_env.sh" up "$work/net"
dbus_pid=$(tr -d ' \n' <"$work/net/dbus.pid")
avahi_pid=$(tr -d ' \n' <"$work/net/avahi.pid")

expected='Hint: no DNS-SD daemon answers on the system bus; start it with: sudo systemctl start avahi-daemon'
failed=0
# Runs the hint inside the daemons' network and mount namespaces, where
# /run is theirs, and compares what it prints with EXPECTED.
check() {
    local what=$1 expected=$2 address=${3:-unix:path=/run/dbus/system_bus_socket} said
    said=$(timeout 20 nsenter --target "$dbus_pid" --net --mount \
        env DBUS_SYSTEM_BUS_ADDRESS="$address" "$hint")
    if [ "$said" = "$expected" ]; then
        echo "ok: $what"
    else
        echo "FAIL: $what: said '$said', expected '$expected'"
        failed=1
    fi
}

check "the daemon answers" ""
kill -STOP "$avahi_pid"
started=$(date +%s)
check "the daemon hangs, its bus name held" "$expected"
kill -CONT "$avahi_pid"
echo "the hang was told after $(($(date +%s) - started)) s"
check "the daemon answers again" ""

# Killed, so that its PID file stays; then it names a process that lives.
kill -KILL "$avahi_pid"
for _ in $(seq 100); do kill -0 "$avahi_pid" 2>/dev/null || break; sleep 0.05; done
echo "$dbus_pid" >"$work/net/run/avahi-daemon/pid"
nsenter --target "$dbus_pid" --net --mount avahi-daemon --check 2>/dev/null &&
    echo "(avahi-daemon --check takes the PID file for a running daemon)"
check "no daemon, its PID file naming a live process" "$expected"
check "no system bus" "$expected" "unix:path=$work/no-bus"

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
