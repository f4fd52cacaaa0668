#pragma once

#include "batch_notice.h"
#include "desktop_notifier.h"

#include <functional>
#include <memory>

class QWidget;
struct PlatformServices;

// Tells the user that a batch ended, only while none of the application's
// windows is active: the taskbar or dock draws attention to the window, and
// where the platform has one a desktop notification says how it went. A
// click on the notification raises the window and makes it active.
class WindowBatchNotice : public BatchNotice {
public:
    // `window` finds the window to point at (it may be gone: none);
    // `notifier` may be empty where the platform has no notifications.
    WindowBatchNotice(std::function<QWidget*()> window, std::shared_ptr<DesktopNotifier> notifier);

    void batchEnded(const BatchSummary& summary) override;

private:
    std::function<QWidget*()> _window;
    std::shared_ptr<DesktopNotifier> _notifier;
};

// Registers the notice for the application's main window, with the
// desktop's notifications on Linux and the dock's attention alone on macOS.
void registerBatchNotice(PlatformServices& services);
