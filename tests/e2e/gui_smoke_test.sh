#!/usr/bin/env bash
# The real executable under Xvfb: it starts, shows its window on the dark
# background (screenshot kept in OUTDIR), keeps running when no DNS-SD daemon
# answers, carries its class and icon for panels, and ends when its window is
# closed.
#
# usage: gui_smoke_test.sh EXECUTABLE OUTDIR
# Exit 77 (skipped) when a tool is missing.
set -euo pipefail

exe=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_lib.sh
. "$here/e2e_lib.sh"
need_tools Xvfb xdotool xprop import convert
mkdir -p "$out"

make_work gui

# shellcheck source=xvfb.sh
. "$here/xvfb.sh"
start_xvfb "$work"

mkdir -m 0700 "$work/xdg"
# No DNS-SD daemon: the system bus address leads nowhere.
env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/xdg" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus" "$exe" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

window=$(find_window)
[ -n "$window" ] || { cat "$work/app.log"; echo "FAIL: no window appeared"; exit 1; }
title=$(xdotool getwindowname "$window")
[ "$title" = "Zelvora Pro · Envio" ] || { echo "FAIL: window title is '$title'"; exit 1; }

# Panels match the window to its menu entry by WM_CLASS (the entry's
# StartupWMClass) and show the icon it carries, at every size it offers.
wm_class=$(xprop -id "$window" WM_CLASS)
[ "$wm_class" = 'WM_CLASS(STRING) = "Zelvora_Pro_Envio", "Zelvora_Pro_Envio"' ] ||
    { echo "FAIL: $wm_class"; exit 1; }
# (xprop cuts long properties short unless told a length.)
icons=$(xprop -len 1000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
    tr '\n' ' ' || true)
for size in 16 32 48 256; do
    grep -qF "Icon ($size x $size)" <<<"$icons" ||
        { echo "FAIL: the window icon has no ${size}px image: $icons"; exit 1; }
done

# The failed announcement must not end the app; the first frames may take a
# while on a loaded machine, so look again until the dark background shows.
shown=
for _ in $(seq 20); do
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; echo "FAIL: the application ended"; exit 1; }
    import -window root "$out/gui_smoke.png"
    colours=$(convert "$out/gui_smoke.png" -format %c histogram:info:-)
    if grep -qi '#151B20' <<<"$colours"; then shown=1; break; fi
done
echo "screenshot $out/gui_smoke.png"
[ -n "$shown" ] || { echo "FAIL: the window background 0xFF151B20 is not on screen"; exit 1; }
sleep 1
kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; echo "FAIL: the application ended"; exit 1; }

/usr/bin/python3 "$here/close_window.py" "$window"
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL: the application kept running after its window closed"
    exit 1
fi
set +e
wait "$app_pid"
rc=$?
set -e
forget_pid "$app_pid"
[ "$rc" -eq 0 ] || { cat "$work/app.log"; echo "FAIL: the application ended with status $rc"; exit 1; }
if [ -s "$work/app.log" ]; then
    echo "--- application output"; cat "$work/app.log"
fi
echo "PASS"
