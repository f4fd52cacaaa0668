#!/usr/bin/env bash
# The real executable under Xvfb, with a phone connected from the other
# network namespace: the file dialog opened and closed, then SIGTERM; and
# the dialog left open, then SIGINT; and a file chosen, its upload waiting
# for the phone's answer, then SIGTERM. Each ends the process with status 0,
# as closing the window does, and leaves nothing behind: no scratch folder
# of the dialog's settings in the temporary folder, no socket in the
# runtime folder.
#
# usage: signal_quit_test.sh EXECUTABLE
# Exit 77 (skipped) when not root or a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
need_root "network namespaces and a private avahi-daemon need root"
need_tools ip unshare dbus-daemon avahi-daemon ss Xvfb xdotool

make_work signal-quit
"$here/netns_env.sh" up "$work/net"
# shellcheck source=/dev/null
. "$work/net/env"
# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
start_xvfb "$work"

# The visible windows of PID: the main window, and the dialog while it shows.
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }

wait_windows() {
    local pid=$1 count=$2
    for _ in $(seq 200); do
        [ "$(windows_of "$pid")" -eq "$count" ] && return 0
        sleep 0.05
    done
    return 1
}

run_case() {
    local name=$1 dialog=$2 signal=$3 dir="$work/$1"
    mkdir -p "$dir/tmp" && mkdir -m 0700 "$dir/xdg"
    "$here/netns_env.sh" exec "$work/net" app env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$dir/xdg" \
        TMPDIR="$dir/tmp" DISPLAY="$DISPLAY" "$exe" >"$dir/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    fail() {
        kill -KILL "$app_pid" 2>/dev/null || true
        cat "$dir/app.log"
        echo "FAIL ($name): $*"
        exit 1
    }
    window=$(find_window)
    [ -n "$window" ] || fail "no window appeared"
    wait_control_port "$app_pid" "the application"
    net exec peer /usr/bin/python3 "$here/target_phone.py" "$ADDR_APP" "$port" \
        >"$dir/phone.out" 2>&1 &
    pids+=("$!")
    wait_line "$dir/phone.out" '^target sent$' 10 || fail "the phone sent no target"
    # The select button holds the focus once a target is there: Return opens
    # the dialog.
    sleep 1
    xdotool windowfocus --sync "$window"
    xdotool key Return
    wait_windows "$app_pid" 2 || fail "the file dialog did not open"
    local scratch
    scratch=$(find "$dir/tmp" -mindepth 1 -maxdepth 1 -name 'zelvora-pro-envio-*')
    [ -n "$scratch" ] || fail "the dialog made no scratch settings folder"
    # No window manager gives the dialog the focus: the test does.
    local shown
    shown=$(xdotool search --onlyvisible --pid "$app_pid" | grep -vx "$window" | head -n1)
    if [ "$dialog" = chosen ]; then
        # The file name field has the focus: a whole path, then Return.
        mkdir -p "$dir/files"
        head -c 300000 /dev/zero >"$dir/files/song.mp3"
        xdotool windowfocus --sync "$shown"
        xdotool type --delay 10 "$dir/files/song.mp3"
        xdotool key Return
        wait_windows "$app_pid" 1 || fail "the file dialog did not close on Return"
        wait_line "$dir/phone.out" '^upload connected$' 10 || fail "no upload reached the phone"
    fi
    if [ "$dialog" = closed ]; then
        xdotool windowfocus --sync "$shown"
        xdotool key Escape
        wait_windows "$app_pid" 1 || fail "the file dialog did not close"
        # The dialog is the run's one: it writes what it remembers into the
        # scratch folder as it goes with the window, during the end below,
        # which must remove that folder all the same.
    fi

    kill "-$signal" "$app_pid"
    for _ in $(seq 250); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.02; done
    kill -0 "$app_pid" 2>/dev/null && fail "still running 5 s after SIG$signal"
    local rc
    set +e
    wait "$app_pid"
    rc=$?
    set -e
    forget_pid "$app_pid"
    [ "$rc" -eq 0 ] || fail "status $rc after SIG$signal"
    local left
    left=$(find "$dir/tmp" "$dir/xdg" -mindepth 1 | tr '\n' ' ')
    [ -z "$left" ] || fail "left behind: $left"
    echo "$name: status 0 after SIG$signal, nothing left behind"
}

run_case dialog_closed_sigterm closed TERM
run_case dialog_open_sigint open INT
run_case batch_running_sigterm chosen TERM
echo "PASS"
