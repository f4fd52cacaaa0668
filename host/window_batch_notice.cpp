#include "window_batch_notice.h"

#include "platform_services.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#ifndef Q_OS_MACOS
#include "freedesktop_notifier.h"
#endif

namespace {

// Brings the window back in front of the user, also from the taskbar.
void raise(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* mainWindow()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<QMainWindow*>(window))
            return window;
    }
    return nullptr;
}

} // namespace

WindowBatchNotice::WindowBatchNotice(std::function<QWidget*()> window,
                                     std::shared_ptr<DesktopNotifier> notifier)
    : _window(std::move(window)), _notifier(std::move(notifier))
{
}

void WindowBatchNotice::batchEnded(const BatchSummary& summary)
{
    if (!summary.worthTelling())
        return;
    // The user is looking at one of our windows (the main one or a dialog of
    // it) and has just seen the last line arrive.
    if (QApplication::activeWindow())
        return;
    QPointer<QWidget> window = _window ? _window() : nullptr;
    if (window)
        QApplication::alert(window);
    if (!_notifier)
        return;
    _notifier->notify(summary.title(), summary.body(), [window] {
        if (window)
            raise(window);
    });
}

void registerBatchNotice(PlatformServices& services)
{
    std::shared_ptr<DesktopNotifier> notifier;
#ifndef Q_OS_MACOS
    notifier = std::make_shared<FreedesktopNotifier>(QString::fromUtf8(ZELVORA_APP_ID));
#endif
    services.batchNotice = std::make_shared<WindowBatchNotice>(mainWindow, std::move(notifier));
}
