#!/usr/bin/env bash
# Prints one hint when no DNS-SD daemon answers on this machine. The
# application starts either way; without a daemon it only cannot announce
# itself, and says so in its window.
[ "$(uname -s)" = Darwin ] && exit 0 # Bonjour is part of the system
bus=${DBUS_SYSTEM_BUS_ADDRESS:-unix:path=/run/dbus/system_bus_socket}
socket=${bus#unix:path=}
socket=${socket%%,*}
if ! command -v avahi-daemon >/dev/null 2>&1 || ! avahi-daemon --check 2>/dev/null ||
    [ ! -S "$socket" ]; then
    echo "Hint: no DNS-SD daemon is running; start it with: sudo systemctl start avahi-daemon"
fi
exit 0
