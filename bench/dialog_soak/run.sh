#!/usr/bin/env bash
# Runs the dialog soak as a screen reader's user meets the dialog: on a
# private Xvfb, with a session bus and the accessibility bus of its own
# (at-spi2-core), and Qt's accessibility bridge on.
#
# usage: bench/dialog_soak/run.sh PROGRAM SECONDS [WARMUP_SECONDS] [HOLD_MS]
set -euo pipefail
program=$1
shift
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-daemon dbus-send "$launcher"; do
    command -v "$tool" >/dev/null || { echo "dialog_soak: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d /tmp/zpe-dialog-soak.XXXXXX)
pids=()
cleanup() {
    local rc=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
    exit $rc
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1000x24 3>"$work/display" \
    2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "dialog_soak: Xvfb did not start" >&2; exit 1; }
mkdir -m 0700 "$work/xdg" "$work/home"
export DISPLAY=":$(tr -d ' \n' <"$work/display")" XDG_RUNTIME_DIR="$work/xdg" HOME="$work/home"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session_bus"
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    >"$work/buses.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$work/session_bus" ] && break; sleep 0.05; done
"$launcher" --launch-immediately >>"$work/buses.log" 2>&1 &
pids+=($!)
ready=
for _ in $(seq 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; then
        ready=1
        break
    fi
    sleep 0.05
done
[ -n "$ready" ] || { cat "$work/buses.log"; echo "dialog_soak: no accessibility bus" >&2; exit 1; }
QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" "$@"
