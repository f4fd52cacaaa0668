#!/usr/bin/env bash
# End to end: the real executable announces itself through a real DNS-SD
# daemon, and an independent browser on another network namespace finds
# "Mac NNNN" of type _zelvorapro._tcp on the control port and reads "OK\n".
#
# usage: announcement_test.sh EXECUTABLE
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces and a private avahi-daemon need root"
for tool in ip unshare dbus-daemon avahi-daemon ss; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "Debian's python3-zeroconf is not installed"

work=$(mktemp -d /tmp/zpe-announce.XXXXXX)
app_pid=
cleanup() {
    local rc=$?
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    "$here/netns_env.sh" down "$work/net" || true
    rm -rf "$work"
    exit $rc
}
trap cleanup EXIT INT TERM

"$here/netns_env.sh" up "$work/net"
# shellcheck source=/dev/null
. "$work/net/env"

mkdir -m 0700 "$work/xdg"
"$here/netns_env.sh" exec "$work/net" app env QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$work/xdg" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!

# The control port, as the system sees the application listening.
port=
for _ in $(seq 200); do
    port=$(ip netns exec "$NS_APP" ss -Hltnp 2>/dev/null |
        awk -v pid="pid=$app_pid," 'index($0, pid) { n = split($4, a, ":"); print a[n]; exit }')
    [ -n "$port" ] && break
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; echo "FAIL: the application ended"; exit 1; }
    sleep 0.05
done
[ -n "$port" ] || { cat "$work/app.log"; echo "FAIL: the application opened no control port"; exit 1; }
echo "control port $port"

if ! "$here/netns_env.sh" exec "$work/net" peer /usr/bin/python3 "$here/browse_and_greet.py" \
    "$ADDR_PEER" "$port" 15; then
    echo "--- application log"; cat "$work/app.log"
    echo "--- avahi log"; cat "$work/net/avahi.log"
    echo "FAIL: the announcement was not found from the other namespace"
    exit 1
fi
kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the application ended"; exit 1; }
echo "PASS"
