#!/usr/bin/env bash
# End to end: the computer stays awake through a batch and may sleep again
# the moment it ends. A fake logind on the namespace's system bus records
# Inhibit("sleep:idle", …, "block") and sees when the last copy of the
# descriptor it handed out closes; the host's real D-Bus inhibitor holds it
# through a real batch that a scripted phone takes over loopback.
#  - A batch that succeeds: held from its start, through every upload,
#    until its last result line; let go then.
#  - A batch that is cancelled while a file is under way: the same.
# The phone keeps each reply (or stops reading) until the script has looked,
# so that what the fake has seen at each step is settled, not a race.
#
# usage: sleep_hold_test.sh SLEEP_HOLD_PROBE FAKE_DESKTOP_SERVICES
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

probe=$(realpath "$1")
fake=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"

need_root "network namespaces and a private system bus need root"
need_tools ip unshare nsenter dbus-daemon avahi-daemon
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || skip "python3-dbus or python3-gi is missing"
# The system bus lets root own logind's name only where its policy says so.
login1_policy=/usr/share/dbus-1/system.d/org.freedesktop.login1.conf
[ -f "$login1_policy" ] || skip "$login1_policy is missing: no system bus would let the fake own logind's name"

make_work sleep-hold
fail_shows=('*.out' '*.err')

# The fake's events of kind $1 with every FIELD=VALUE given: how many, or
# with --id N before them, the id of the N-th.
events() {
    /usr/bin/python3 - "$work/fake.out" "$@" <<'PY'
import json, sys
args = sys.argv[2:]
nth = None
if args[0] == "--id":
    nth, args = int(args[1]), args[2:]
kind, *fields = args
want = dict(field.split("=", 1) for field in fields)
found = []
for line in open(sys.argv[1], encoding="utf-8"):
    if line.startswith("{"):
        event = json.loads(line)
        if event["event"] == kind and all(str(event.get(k)) == v for k, v in want.items()):
            found.append(event)
print(found[nth - 1]["id"] if nth else len(found))
PY
}

expect_events() {
    local want=$1 got
    shift
    got=$(events "$@")
    [ "$got" = "$want" ] || fail "$want event(s) $* expected, the fake saw $got"
}

# Waits up to 5 s for logind's lock $1 to be let go.
wait_released() {
    local i
    for i in $(seq 100); do
        [ "$(events login1.Released "id=$1")" = 1 ] && return 0
        sleep 0.05
    done
    return 1
}

net up
# shellcheck source=/dev/null
. "$work/net/env"

# The fake logind. The system bus lets nobody own the fake's control name,
# so its events are read from its output.
net exec app "$fake" --bus "$DBUS_SYSTEM_BUS_ADDRESS" --login1 --no-control \
    >"$work/fake.out" 2>"$work/fake.err" &
pids+=($!)
wait_line "$work/fake.out" '^ready$' 10 || fail "the fake logind did not take its name on the system bus"

# The probe, with a session bus that is not there: no fallback inhibitor can
# stand in for logind unseen.
mkfifo "$work/probe.in"
mkdir "$work/files"
net exec app env DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" \
    "$probe" "$work/files" <"$work/probe.in" >"$work/probe.out" 2>"$work/probe.err" &
probe_pid=$!
pids+=($probe_pid)
exec {probe_in}>"$work/probe.in"
wait_line "$work/probe.out" '^ready$' 30 || fail "the probe did not get ready"
tell() { echo "$1" >&"$probe_in"; }
expect_events 0 login1.Inhibit

echo "case: a batch that succeeds"
tell "hold 2"
wait_line "$work/probe.out" '^held 1$' 10 || fail "the first upload did not arrive"
expect_events 1 login1.Inhibit what=sleep:idle mode=block "why=Enviando arquivos para o Android"
expect_events 0 login1.Released
tell release
wait_line "$work/probe.out" '^held 2$' 10 || fail "the second upload did not arrive"
grep -q '^ended$' "$work/probe.out" && fail "the batch ended before its last reply"
expect_events 0 login1.Released
id=$(events --id 1 login1.Inhibit)
tell release
wait_line "$work/probe.out" '^ended$' 10 || fail "the batch did not end"
[ "$(sed -n '/^started$/,/^ended$/p' "$work/probe.out" | grep -c '^result ')" = 2 ] ||
    fail "the batch did not end with two result lines"
wait_released "$id" || fail "the sleep lock was still held after the batch ended"
expect_events 1 login1.Inhibit

echo "case: a batch that is cancelled"
tell stall
wait_line "$work/probe.out" '^sending ' 10 || fail "the large file did not get under way"
expect_events 2 login1.Inhibit what=sleep:idle mode=block
id=$(events --id 2 login1.Inhibit)
expect_events 0 login1.Released "id=$id"
tell cancel
wait_line "$work/probe.out" '^ended$' 10 2 || fail "the cancelled batch did not end"
sed -n '/^sending /,$p' "$work/probe.out" | grep -q '^result .*cancelado' ||
    fail "the cancelled batch told no cancel"
wait_released "$id" || fail "the sleep lock was still held after the cancelled batch ended"
expect_events 2 login1.Inhibit
expect_events 2 login1.Released

tell quit
wait "$probe_pid" || fail "the probe ended with status $?"
[ -s "$work/probe.err" ] && fail "the probe wrote on stderr"
echo "PASS"
