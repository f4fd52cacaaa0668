# Sourced by the end-to-end tests, after they set `here` to their folder:
# the pieces every one of them needs, so that each script holds only what
# it tests.
#
#   skip REASON          prints "SKIPPED: REASON" and exits 77
#   need_root REASON     skips with REASON unless run as root
#   need_tools TOOL...   skips unless every TOOL is on PATH
#   make_work NAME       makes $work (/tmp/zpe-NAME.XXXXXX) and arms the
#                        cleanup: it kills and reaps every pid in `pids` and
#                        xvfb_pid, takes down the network made in $work/net
#                        and removes $work, keeping the script's status
#   forget_pid PID       drops a pid the script has reaped itself from `pids`
#   fail MESSAGE         shows every file under $work that matches a pattern
#                        in `fail_shows` (default *.out), then "FAIL: MESSAGE",
#                        and exits 1. A script may define its own after this.
#   net CMD ARGS...      netns_env.sh CMD on $work/net. Backgrounded, $! is a
#                        subshell: where the pid itself matters, call
#                        netns_env.sh directly.
#   wait_line FILE PATTERN SECONDS [COUNT]
#                        waits until FILE has COUNT (default 1) lines that
#                        match PATTERN; fails (status 1) after SECONDS
#   control_port PID     prints the TCP port PID listens on in the app
#                        namespace, if any (needs $work/net/env sourced)
#   wait_control_port PID WHO
#                        sets `port` to PID's control port, waiting up to
#                        10 s; fails "WHO ended" or "WHO opened no control
#                        port"
#   browse_and_greet PORT SECONDS
#                        from the peer namespace, finds our one announcement
#                        on PORT and greets it (browse_and_greet.py)
#   start_on_display EXE LOG
#                        starts EXE in the app namespace on $DISPLAY with the
#                        runtime folder $work/xdg, its output to LOG; $! is
#                        its pid
#   find_window          prints the id of our visible window, waiting up to
#                        20 s; prints nothing when none appears
# shellcheck shell=bash

: "${here:?the script sets here to its folder before it sources e2e_lib.sh}"

skip() {
    echo "SKIPPED: $*"
    exit 77
}

need_root() { [ "$(id -u)" -eq 0 ] || skip "$1"; }

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
}

pids=()
xvfb_pid=
fail_shows=('*.out')

make_work() {
    work=$(mktemp -d "/tmp/zpe-$1.XXXXXX")
    trap e2e_cleanup EXIT INT TERM
}

e2e_cleanup() {
    local rc=$? pid
    for pid in "${pids[@]}" $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}" $xvfb_pid; do wait "$pid" 2>/dev/null || true; done
    # `up` makes the folder first, and `down` undoes what it finds there.
    [ ! -e "$work/net" ] || "$here/netns_env.sh" down "$work/net" || true
    rm -rf "$work"
    exit $rc
}

# A pid that was reaped may be handed to another process: it must not be
# killed at the end.
forget_pid() {
    local kept=() pid
    for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
    pids=("${kept[@]}")
}

fail() {
    local pattern f
    for pattern in "${fail_shows[@]}"; do
        for f in "$work"/$pattern; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    done
    echo "FAIL: $*"
    exit 1
}

net() { "$here/netns_env.sh" "$1" "$work/net" "${@:2}"; }

wait_line() {
    local got want=${4:-1}
    for _ in $(seq $(($3 * 20))); do
        got=$(grep -c -- "$2" "$1" 2>/dev/null) || true
        [ "${got:-0}" -ge "$want" ] && return 0
        sleep 0.05
    done
    return 1
}

control_port() {
    ip netns exec "$NS_APP" ss -Hltnp 2>/dev/null |
        awk -v pid="pid=$1," 'index($0, pid) { n = split($4, a, ":"); print a[n]; exit }'
}

wait_control_port() {
    port=
    for _ in $(seq 200); do
        port=$(control_port "$1")
        [ -n "$port" ] && return 0
        kill -0 "$1" 2>/dev/null || fail "$2 ended"
        sleep 0.05
    done
    fail "$2 opened no control port"
}

browse_and_greet() {
    net exec peer /usr/bin/python3 "$here/browse_and_greet.py" "$ADDR_PEER" "$1" "$2"
}

start_on_display() {
    "$here/netns_env.sh" exec "$work/net" app env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/xdg" \
        DISPLAY="$DISPLAY" "$1" >"$2" 2>&1 &
}

find_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "Zelvora Pro" | head -n1 || true
}
