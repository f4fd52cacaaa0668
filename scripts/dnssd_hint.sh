#!/usr/bin/env bash
# Prints one hint when no DNS-SD daemon answers on this machine. The
# application starts either way; without a daemon it only cannot announce
# itself, and says so in its window.
#
# The daemon itself is asked, on the system bus (DBUS_SYSTEM_BUS_ADDRESS when
# set), as the application's DNS-SD library reaches it: a PID file can
# outlive its daemon or name another process, and a daemon that holds its
# bus name but hangs announces nothing either. Asking the bus first whether
# the name is owned keeps this from starting a daemon by bus activation.
[ "$(uname -s)" = Darwin ] && exit 0 # Bonjour is part of the system

# Each question waits at most this long for its answer.
timeout_ms=2000

ask() {
    dbus-send --system --print-reply --reply-timeout="$timeout_ms" "$@" 2>/dev/null
}

answers() {
    command -v dbus-send >/dev/null 2>&1 || return 1
    ask --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Avahi | grep -q 'boolean true' ||
        return 1
    ask --dest=org.freedesktop.Avahi / org.freedesktop.Avahi.Server.GetVersionString |
        grep -q 'string "'
}

if ! answers; then
    echo "Hint: no DNS-SD daemon answers on the system bus; start it with: sudo systemctl start avahi-daemon"
fi
exit 0
