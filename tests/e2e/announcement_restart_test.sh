#!/usr/bin/env bash
# End to end: the announcement survives a restart of the DNS-SD daemon, as a
# package upgrade or a network change causes. The real executable runs on
# its own display and network namespace; after avahi-daemon restarts, an
# independent browser on the other namespace finds the same "Mac NNNN" on
# the same control port again within 15 s, and the window shows exactly
# what it showed before.
#
# usage: announcement_restart_test.sh EXECUTABLE OUTDIR
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and a private avahi-daemon need root"
need_tools ip unshare nsenter dbus-daemon avahi-daemon ss Xvfb xdotool import compare
/usr/bin/python3 -c 'import zeroconf' 2>/dev/null || skip "Debian's python3-zeroconf is not installed"
mkdir -p "$out"

make_work restart
fail() {
    echo "--- application log"; cat "$work/app.log"
    echo "--- avahi log"; cat "$work/net/avahi.log"
    echo "FAIL: $*"
    exit 1
}

"$here/netns_env.sh" up "$work/net"
# shellcheck source=/dev/null
. "$work/net/env"

# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
start_xvfb "$work"

mkdir -m 0700 "$work/xdg"
start_on_display "$exe" "$work/app.log"
app_pid=$!
pids+=("$app_pid")

wait_control_port "$app_pid" "the application"

first=$(browse_and_greet "$port" 15) || fail "the announcement was not found before the restart"
name=${first% "$port" *}
echo "announced as '$name' on port $port"

window=$(find_window)
[ -n "$window" ] || fail "no window appeared"
# Let the redraw after the greeting's connection settle.
sleep 1
import -window "$window" "$out/before_restart.png"

"$here/netns_env.sh" restart "$work/net"
restarted=$(date +%s.%N)
echo "avahi-daemon restarted"

again=$(browse_and_greet "$port" 15) || fail "the announcement was not found again within 15 s of the restart"
found=$(date +%s.%N)
[ "${again% "$port" *}" = "$name" ] || fail "found '$again' after the restart, expected '$name'"
awk -v name="$name" -v a="$restarted" -v b="$found" \
    'BEGIN { printf "found \047%s\047 again %.1f s after the restart\n", name, b - a }'

sleep 1
kill -0 "$app_pid" 2>/dev/null || fail "the application ended"
import -window "$window" "$out/after_restart.png"
differing=$(compare -metric AE "$out/before_restart.png" "$out/after_restart.png" null: 2>&1) || true
[ "$differing" = 0 ] || fail "the window changed across the restart ($differing pixels differ)"
if [ -s "$work/app.log" ]; then
    echo "--- application output"; cat "$work/app.log"
    fail "the application wrote to its output"
fi
echo "PASS"
