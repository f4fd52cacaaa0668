#!/usr/bin/env bash
# Runs the file dialog's screenshot program on a private Xvfb.
#
# usage: file_dialog_screenshot.sh PROGRAM
# Exit 77 (skipped) when Xvfb is not installed.
set -euo pipefail
program=$1
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
work=$(mktemp -d /tmp/zpe-dialog-shot.XXXXXX)
xvfb_pid=
cleanup() {
    local rc=$?
    [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
    rm -rf "$work"
    exit $rc
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 800x900x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
mkdir -m 0700 "$work/xdg"
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=":$(tr -d ' \n' <"$work/display")" \
    XDG_RUNTIME_DIR="$work/xdg" "$program"
