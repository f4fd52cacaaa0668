#pragma once

#include "sleep_inhibitor.h"

#include <QDBusConnection>

struct PlatformServices;

// Keeps the computer awake through D-Bus. First choice is logind on the
// system bus: Inhibit("sleep:idle", …, "block") hands back a descriptor
// that holds the lock until it is closed. Where logind is missing or
// refuses (a container, another init), the desktop portal's inhibitor on
// the session bus, and last the session's screen saver inhibitor.
// Every call is asynchronous; the event loop never waits on a bus.
class DBusSleepInhibitor : public SleepInhibitor {
public:
    DBusSleepInhibitor();
    // `system` carries logind, `session` the portal and the screen saver.
    DBusSleepInhibitor(QDBusConnection system, QDBusConnection session);

    SleepHold hold(const QString& reason) override;

private:
    QDBusConnection _system;
    QDBusConnection _session;
};

// Registers the D-Bus sleep inhibitor on the system and session buses.
void registerSleepInhibitor(PlatformServices& services);
