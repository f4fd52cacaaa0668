#!/usr/bin/env bash
# End to end: another computer already announces the first name the page
# draws. The page must draw again, show the new name, and the network must
# then hold exactly one service of ours, under the name the page shows,
# beside the other computer's own. A page that goes before the daemon has
# answered ends cleanly.
#
# usage: name_clash_test.sh PAGE_PROBE
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

probe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and private avahi-daemons need root"
need_tools ip unshare nsenter dbus-daemon avahi-daemon avahi-publish avahi-browse ss

make_work name-clash

# Resolved services of our type as the peer's daemon sees them: "NAME;PORT".
# Bounded: avahi-browse waits without end for a resolve of a service that is
# withdrawn meanwhile, as Avahi's own renamed first attempt is.
peer_resolves() {
    net exec peer timeout 3 avahi-browse -rpt _zelvorapro._tcp 2>/dev/null |
        awk -F';' '$1 == "=" { print $4 ";" $9 }' | sed 's/\\032/ /g' | sort -u
}

net up --peer-daemon

# The other computer holds "Mac 0427" before the page starts.
net exec peer avahi-publish -s "Mac 0427" _zelvorapro._tcp 4242 >"$work/publish.out" 2>&1 &
pids+=($!)
wait_line "$work/publish.out" "Established under name 'Mac 0427'" 10 ||
    fail "avahi-publish could not hold 'Mac 0427'"

# The page's first draw is 427, the next one 5813.
mkfifo "$work/page.in"
# Not through net(): $! must be the probe's own pid (each step execs the next).
"$here/netns_env.sh" exec "$work/net" app "$probe" 427 5813 <"$work/page.in" >"$work/page.out" 2>&1 &
page_pid=$!
pids+=($page_pid)
exec {page_in}>"$work/page.in"

wait_line "$work/page.out" ' name=Mac 5813;announced=1;error=$' 20 ||
    fail "the page did not announce a new name after the clash"
last=$(tail -n 1 "$work/page.out")
shown=$(echo "$last" | sed -n 's/^[0-9]* name=\([^;]*\);announced=1;error=$/\1/p')
[ "$shown" = "Mac 5813" ] || fail "the page shows '$last' at the end"
# The window must never have pointed the phone at the other computer, not
# even while the daemon was still probing the name.
if grep -q ' name=Mac 0427;announced=1' "$work/page.out"; then
    fail "the page showed the taken 'Mac 0427' as announced"
fi
# Each line starts with the milliseconds since the page's start.
at() { awk -v line="$1" '$0 ~ line { print $1; exit }' "$work/page.out"; }
echo "the new name was drawn at $(at ' name=Mac 5813;announced=0') ms and announced at" \
    "$(at ' name=Mac 5813;announced=1') ms"

# Ours is found across the link once the daemon has probed it; Avahi's own
# "Mac 0427 #2" of the first attempt may linger a moment after that.
found=
for _ in $(seq 20); do
    peer_resolves | grep -q "^$shown;" && { found=1; break; }
    sleep 0.5
done
[ -n "$found" ] || fail "the peer never sees '$shown'"
sleep 1
seen=$(peer_resolves)
echo "the peer sees:"
echo "$seen"
names=$(echo "$seen" | awk -F';' '{ print $1 }' | sort | tr '\n' '|')
[ "$names" = "Mac 0427|$shown|" ] ||
    fail "the network shows '$names', expected the peer's 'Mac 0427' and ours, '$shown', alone"
echo "$seen" | grep -qx "Mac 0427;4242" || fail "'Mac 0427' is not the peer's own service"
# shellcheck source=/dev/null
. "$work/net/env"
port=$(control_port "$page_pid")
[ -n "$port" ] || fail "the page opened no control port"
echo "$seen" | grep -qx "$shown;$port" || fail "'$shown' is not on the control port $port"

echo "quit" >&"$page_in"
wait_line "$work/page.out" '^disposed$' 10 || fail "the page did not end cleanly"
rc=0
wait "$page_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the page probe ended with $rc"
echo "--- what the page showed"
cat "$work/page.out"

# A page that goes while the daemon still probes the taken name ends
# cleanly, its start interrupted, and never showed the name as announced.
mkfifo "$work/early.in"
"$here/netns_env.sh" exec "$work/net" app "$probe" 427 <"$work/early.in" >"$work/early.out" 2>&1 &
early_pid=$!
pids+=($early_pid)
exec {early_in}>"$work/early.in"
sleep 0.4
echo "quit" >&"$early_in"
wait_line "$work/early.out" '^disposed$' 10 || fail "the page disposed during the probe did not end"
rc=0
wait "$early_pid" || rc=$?
[ "$rc" -eq 0 ] || fail "the page disposed during the probe ended with $rc"
grep -q 'announced=1' "$work/early.out" && fail "the page disposed during the probe showed a name"
echo "PASS"
