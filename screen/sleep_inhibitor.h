#pragma once

#include "sleep_hold.h"

#include <QString>

// Keeps the computer from sleeping while a batch runs. A platform service:
// the host registers the real one, tests a fake.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Asks the platform to keep the computer awake, for `reason` (shown by
    // the system's power settings). Returns at once, never throws and never
    // waits: the request travels in the background, a failure is logged at
    // debug level and leaves the computer as it was. Releasing the hold
    // before the platform has answered lets go as soon as the answer comes.
    virtual SleepHold hold(const QString& reason) = 0;
};
