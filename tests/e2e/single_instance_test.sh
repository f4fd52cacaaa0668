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
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and a private avahi-daemon need root"
need_tools ip unshare nsenter dbus-daemon avahi-daemon ss Xvfb xdotool
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "Debian's python3-zeroconf is not installed"

make_work single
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

start() { start_on_display "$exe" "$work/$1.log"; }
windows() { xdotool search --onlyvisible --name "Zelvora Pro" 2>/dev/null | wc -l; }

start first
first_pid=$!
pids+=("$first_pid")
window=$(find_window)
[ -n "$window" ] || fail "the first start showed no window"
wait_control_port "$first_pid" "the first start"
browse_and_greet "$port" 15 >/dev/null || fail "the first start was not announced"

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
pids+=("$second_pid")
for _ in $(seq 300); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$second_pid" 2>/dev/null && fail "the second start kept running"
set +e
wait "$second_pid"
rc=$?
set -e
forget_pid "$second_pid"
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
browse_and_greet "$port" 15 >/dev/null || fail "not exactly the first start's announcement is seen"
echo "PASS"
