#!/usr/bin/env bash
# End to end: one instance per user session. The real executable runs on its
# own display and network namespace; a second start with the same runtime
# folder brings the first window forward and ends with status 0, without a
# window or an announcement of its own. A socket file that a crashed
# instance left behind does not keep the first start from serving.
#
# usage: single_instance_test.sh EXECUTABLE
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces and a private avahi-daemon need root"
for tool in ip unshare nsenter dbus-daemon avahi-daemon ss Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "Debian's python3-zeroconf is not installed"

work=$(mktemp -d /tmp/zpe-single.XXXXXX)
first_pid= second_pid= xvfb_pid=
cleanup() {
    local rc=$?
    for pid in $second_pid $first_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    "$here/netns_env.sh" down "$work/net" || true
    rm -rf "$work"
    exit $rc
}
trap cleanup EXIT INT TERM
fail() {
    for f in first second; do
        [ -f "$work/$f.log" ] && { echo "--- $f start's output"; cat "$work/$f.log"; }
    done
    echo "FAIL: $*"
    exit 1
}

"$here/netns_env.sh" up "$work/net"
# shellcheck source=/dev/null
. "$work/net/env"

# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
start_xvfb "$work"

# The runtime folder as a crash leaves it: a socket file that nobody serves.
mkdir -m 0700 "$work/xdg"
/usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
    "$work/xdg/zelvora-pro-envio.socket"

start() {
    "$here/netns_env.sh" exec "$work/net" app env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/xdg" \
        DISPLAY="$DISPLAY" "$exe" >"$work/$1.log" 2>&1 &
}
windows() { xdotool search --onlyvisible --name "Zelvora Pro" 2>/dev/null | wc -l; }

start first
first_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Zelvora Pro" | head -n1) || true
[ -n "$window" ] || fail "the first start showed no window"
port=
for _ in $(seq 200); do
    port=$(ip netns exec "$NS_APP" ss -Hltnp 2>/dev/null |
        awk -v pid="pid=$first_pid," 'index($0, pid) { n = split($4, a, ":"); print a[n]; exit }')
    [ -n "$port" ] && break
    kill -0 "$first_pid" 2>/dev/null || fail "the first start ended"
    sleep 0.05
done
[ -n "$port" ] || fail "the first start opened no control port"
"$here/netns_env.sh" exec "$work/net" peer /usr/bin/python3 "$here/browse_and_greet.py" \
    "$ADDR_PEER" "$port" 15 >/dev/null || fail "the first start was not announced"

# Take the focus away, so that the hand-over has something to show. Then
# the pointer crosses the window: X ignores a focus request stamped before
# the last focus change, and a client's clock is the time of its last event.
root=$(xdotool search --maxdepth 0 --name '' | head -n1)
xdotool windowfocus --sync "$root"
[ "$(xdotool getwindowfocus)" != "$window" ] || fail "could not take the focus from the window"
xdotool mousemove --sync --window "$window" 20 20 mousemove --sync --window "$window" 40 40
sleep 0.2

start second
second_pid=$!
for _ in $(seq 300); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$second_pid" 2>/dev/null && fail "the second start kept running"
set +e
wait "$second_pid"
rc=$?
set -e
second_pid=
[ "$rc" -eq 0 ] || fail "the second start ended with status $rc"
[ -s "$work/second.log" ] && fail "the second start wrote to its output"
[ "$(windows)" -eq 1 ] || fail "$(windows) windows are showing, not one"
focused=
for _ in $(seq 40); do
    [ "$(xdotool getwindowfocus)" = "$window" ] && { focused=1; break; }
    sleep 0.05
done
[ -n "$focused" ] || fail "the first window did not come forward"
kill -0 "$first_pid" 2>/dev/null || fail "the first start ended"
# browse_and_greet fails when a second instance of ours is announced.
"$here/netns_env.sh" exec "$work/net" peer /usr/bin/python3 "$here/browse_and_greet.py" \
    "$ADDR_PEER" "$port" 15 >/dev/null || fail "not exactly the first start's announcement is seen"
echo "PASS"
