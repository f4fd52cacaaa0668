#!/usr/bin/env bash
# End to end: the host's DNS-SD broadcaster against real daemons.
#  - A name that another computer already announces: the broadcaster
#    reports the conflict, and the network shows only that computer's
#    service, never one renamed ("Mac 0427 #2").
#    The conflict is known before start completes.
#  - A name that the same daemon already holds: the same.
#  - A free name: start waits until the daemon has probed it, and a stop
#    during that wait ends it at once; a daemon that stays silent holds
#    the start up for 5 s at most.
#  - The daemon goes away: the broadcaster waits to register again, and a
#    stop during that wait ends it at once.
#
# usage: broadcaster_test.sh BROADCASTER_PROBE
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

probe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and private avahi-daemons need root"
need_tools ip unshare nsenter dbus-daemon avahi-daemon avahi-publish avahi-browse

make_work broadcaster

# Publishes NAME from namespace WHERE (app or peer) and waits until it holds.
publish() {
    local where=$1 name=$2 log="$work/publish-$1-${2// /_}.out"
    net exec "$where" avahi-publish -s "$name" _zelvorapro._tcp 4242 >"$log" 2>&1 &
    pids+=($!)
    wait_line "$log" "Established under name '$name'" 10 || fail "avahi-publish could not hold '$name'"
}

# Starts the probe for NAME in the app namespace; its commands go to
# "$work/NAME.in", its lines to "$work/NAME.out".
start_probe() {
    local file="$work/${1// /_}"
    mkfifo "$file.in"
    net exec app "$probe" "$1" 4243 <"$file.in" >"$file.out" 2>&1 &
    pids+=($!)
    exec {probe_in}>"$file.in"
}

# The instances of our type that the peer's daemon sees on the network.
peer_sees() {
    net exec peer timeout 5 avahi-browse -pt _zelvorapro._tcp 2>/dev/null |
        awk -F';' '$1 == "+" { print $4 }' | sed 's/\\032/ /g' | sort -u
}

net up --peer-daemon

echo "case: the name is announced by another computer"
publish peer "Mac 0427"
start_probe "Mac 0427"
wait_line "$work/Mac_0427.out" '^conflict$' 15 || fail "no conflict reported for a name the peer holds"
first=$(grep -m1 -E '^(conflict|started|start failed)$' "$work/Mac_0427.out")
[ "$first" = conflict ] || fail "start completed ('$first') before the conflict was reported"
sleep 1
seen=$(peer_sees)
[ "$seen" = "Mac 0427" ] || fail "the network shows '$seen', expected only the peer's 'Mac 0427'"
echo "stop" >&"$probe_in"
wait_line "$work/Mac_0427.out" '^stopped' 5 || fail "the probe did not stop"

echo "case: the name is held by another service of the same daemon"
publish app "Mac 0428"
start_probe "Mac 0428"
wait_line "$work/Mac_0428.out" '^conflict$' 15 || fail "no conflict reported for a name the daemon holds"
grep -q '^start failed$' "$work/Mac_0428.out" && fail "the start failed instead of reporting a conflict"
echo "stop" >&"$probe_in"
wait_line "$work/Mac_0428.out" '^stopped' 5 || fail "the probe did not stop"

# Asks the probe for its state until it holds a registration, then says
# whether start had completed by then.
wait_registered() {
    local i
    for i in $(seq 200); do
        echo "state" >&"$probe_in"
        sleep 0.05
        if grep -q '^registered=1' "$1"; then
            grep -q '^started$' "$1" && return 2
            return 0
        fi
    done
    return 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

echo "case: a stop while start waits for the daemon to probe the name"
start_probe "Mac 0430"
rc=0
wait_registered "$work/Mac_0430.out" || rc=$?
[ "$rc" -ne 1 ] || fail "the broadcaster never held a registration"
[ "$rc" -ne 2 ] || fail "start completed before the daemon had probed the name"
echo "stop" >&"$probe_in"
wait_line "$work/Mac_0430.out" '^stopped' 5 || fail "the probe did not stop"
wait_line "$work/Mac_0430.out" '^start failed$' 2 || fail "the stopped start did not end at once"
took=$(sed -n 's/^stopped //p' "$work/Mac_0430.out")
[ "$took" -lt 100 ] || fail "the stop during start's wait took $took ms"

echo "case: the daemon stays silent after taking the registration"
start_probe "Mac 0431"
rc=0
wait_registered "$work/Mac_0431.out" || rc=$?
[ "$rc" -eq 0 ] || fail "no registration held before the start completed (rc $rc)"
daemon_pid=$(cat "$work/net/avahi.pid")
kill -STOP "$daemon_pid"
since=$(now_ms)
wait_line "$work/Mac_0431.out" '^started$' 10 || { kill -CONT "$daemon_pid"; fail "start waited on"; }
waited=$(($(now_ms) - since))
kill -CONT "$daemon_pid"
[ "$waited" -ge 4000 ] || fail "start completed ${waited} ms into the daemon's silence"
echo "start completed ${waited} ms into the daemon's silence"
echo "stop" >&"$probe_in"
wait_line "$work/Mac_0431.out" '^stopped' 10 || fail "the probe did not stop"

echo "case: a stop while waiting to register again"
since=$(now_ms)
start_probe "Mac 0429"
wait_line "$work/Mac_0429.out" '^started$' 15 || fail "the probe did not start"
took=$(($(now_ms) - since))
# Avahi probes a name for about 1 s; the wait must end on its answer, long
# before the 5 s bound.
[ "$took" -lt 4000 ] || fail "start took $took ms for a free name"
echo "start took $took ms for a free name"
stop_pid=$(cat "$work/net/avahi.pid")
kill "$stop_pid"
for _ in $(seq 100); do kill -0 "$stop_pid" 2>/dev/null || break; sleep 0.05; done
# The broadcaster's own diagnostics say when it means to register again:
# after 500 ms, and once that attempt has found no daemon either, after
# 1000 ms; the stop comes during that second wait.
wait_line "$work/Mac_0429.out" 'registering "Mac 0429" again in 500 ms' 5 ||
    fail "the broadcaster did not wait to register again when the daemon went away"
wait_line "$work/Mac_0429.out" 'registering "Mac 0429" again in 1000 ms' 5 ||
    fail "the broadcaster did not try to register again after its back-off"
echo "state" >&"$probe_in"
wait_line "$work/Mac_0429.out" '^registered=0$' 5 || fail "a registration is still held"
echo "stop" >&"$probe_in"
wait_line "$work/Mac_0429.out" '^stopped' 5 || fail "the probe did not stop"
took=$(sed -n 's/^stopped //p' "$work/Mac_0429.out")
[ "$took" -lt 100 ] || fail "the stop during the back-off took $took ms"
echo "stopped during the back-off in $took ms"
echo "PASS"
