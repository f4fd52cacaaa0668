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
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and a private avahi-daemon need root"
need_tools ip unshare dbus-daemon avahi-daemon ss
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "Debian's python3-zeroconf is not installed"

make_work announce
fail() {
    cat "$work/app.log"
    echo "FAIL: $*"
    exit 1
}

"$here/netns_env.sh" up "$work/net"
# shellcheck source=/dev/null
. "$work/net/env"

mkdir -m 0700 "$work/xdg"
"$here/netns_env.sh" exec "$work/net" app env QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$work/xdg" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# The control port, as the system sees the application listening.
wait_control_port "$app_pid" "the application"
echo "control port $port"

if ! browse_and_greet "$port" 15; then
    echo "--- application log"; cat "$work/app.log"
    echo "--- avahi log"; cat "$work/net/avahi.log"
    echo "FAIL: the announcement was not found from the other namespace"
    exit 1
fi
kill -0 "$app_pid" 2>/dev/null || { echo "FAIL: the application ended"; exit 1; }
echo "PASS"
