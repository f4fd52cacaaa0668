/*
 * Takes a macOS power assertion for each hold and ties its release to the returned SleepHold,
 * whose callback carries the assertion's id.
 */
#include "iopm_sleep_inhibitor.h"

#include "log_categories.h"
#include "platform_services.h"

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/pwr_mgt/IOPMLib.h>

SleepHold IopmSleepInhibitor::hold(const QString& reason)
{
    // The assertion's name is what Activity Monitor and `pmset -g assertions`
    // show as the reason.
    CFStringRef name = reason.toCFString();
    IOPMAssertionID assertion = kIOPMNullAssertionID;
    const IOReturn created = IOPMAssertionCreateWithName(
        kIOPMAssertionTypePreventUserIdleSystemSleep, kIOPMAssertionLevelOn, name, &assertion);
    // toCFString hands over ownership of the string, so it is released here, before the result is
    // checked, and both outcomes free it.
    CFRelease(name);
    if (created != kIOReturnSuccess) {
        qCDebug(zelvoraDesktop) << "sleep stays allowed: power assertion refused," << created;
        return SleepHold();
    }
    return SleepHold([assertion] { IOPMAssertionRelease(assertion); });
}

void registerSleepInhibitor(PlatformServices& services)
{
    services.sleepInhibitor = std::make_shared<IopmSleepInhibitor>();
}
