#pragma once

#include "sleep_inhibitor.h"

struct PlatformServices;

// Keeps the Mac awake with a power assertion of type
// PreventUserIdleSystemSleep; releasing the hold releases the assertion.
// The display may still sleep and the screen may still lock.
class IopmSleepInhibitor : public SleepInhibitor {
public:
    SleepHold hold(const QString& reason) override;
};

// Registers the power-assertion sleep inhibitor.
void registerSleepInhibitor(PlatformServices& services);
