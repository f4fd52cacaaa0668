#!/usr/bin/env bash
# The real executable under Xvfb with one thread of its pool blocked in a
# read that never ends, as a reader of a file on a stalled volume is: closing
# the window ends the process within a bound and with status 0, and so does
# SIGTERM; and the run leaves nothing behind in its temporary and runtime
# folders.
#
# usage: exit_with_blocked_pool_test.sh EXECUTABLE SEAM_LIBRARY
# Exit 77 (skipped) when a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
seam=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
need_tools Xvfb xdotool
# How long an end may take: a loaded machine and a sanitized build, but
# far from forever.
bound_ms=5000

make_work blocked-pool
# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
start_xvfb "$work"

# A sanitized build needs its runtime ahead of any preloaded library.
preload=$seam
asan=$(ldd "$exe" | awk '/libasan/ { print $3 }')
[ -z "$asan" ] || preload="$asan:$seam"

run_case() {
    local how=$1 dir="$work/$1"
    mkdir -p "$dir/tmp" && mkdir -m 0700 "$dir/xdg"
    mkfifo "$dir/fifo"
    # Read and write: opening never waits, and nobody ever writes.
    exec 3<>"$dir/fifo"
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir/xdg" TMPDIR="$dir/tmp" \
        DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" \
        LD_PRELOAD="$preload" ZELVORA_TEST_BLOCKING_FIFO="$dir/fifo" \
        "$exe" >"$dir/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")

    # The pool thread has the FIFO open: it reads from it from now on.
    local opened=
    for _ in $(seq 200); do
        if ls -l "/proc/$app_pid/fd" 2>/dev/null | grep -qF "$dir/fifo"; then opened=1; break; fi
        sleep 0.05
    done
    [ -n "$opened" ] || { cat "$dir/app.log"; echo "FAIL ($how): the pool thread never opened the FIFO"; exit 1; }
    window=$(find_window)
    [ -n "$window" ] || { cat "$dir/app.log"; echo "FAIL ($how): no window appeared"; exit 1; }
    sleep 1

    local start end rc
    start=$(date +%s%N)
    case $how in
    close) /usr/bin/python3 "$here/close_window.py" "$window" ;;
    sigterm) kill -TERM "$app_pid" ;;
    esac
    for _ in $(seq $((bound_ms / 20))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.02; done
    end=$(date +%s%N)
    if kill -0 "$app_pid" 2>/dev/null; then
        # Killed here: the cleanup's gentler signal is already spent.
        kill -KILL "$app_pid" 2>/dev/null || true
        echo "FAIL ($how): the process was still running ${bound_ms} ms after the $how"
        exit 1
    fi
    set +e
    wait "$app_pid"
    rc=$?
    set -e
    forget_pid "$app_pid"
    exec 3>&-
    echo "$how: the process ended $(((end - start) / 1000000)) ms after the $how, status $rc"
    [ "$rc" -eq 0 ] || { cat "$dir/app.log"; echo "FAIL ($how): status $rc"; exit 1; }
    local left
    left=$(find "$dir/tmp" "$dir/xdg" -mindepth 1 | tr '\n' ' ')
    [ -z "$left" ] || { echo "FAIL ($how): left behind: $left"; exit 1; }
}

run_case close
run_case sigterm
echo "PASS"
