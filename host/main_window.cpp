#include "main_window.h"

#include "app_main.h"
#include "dnssd_broadcaster.h"
#include "file_drop_target.h"
#include "file_open_panel.h"
#include "window_batch_notice.h"

#ifdef Q_OS_MACOS
#include "macos/iopm_sleep_inhibitor.h"
#include "macos/macos_services.h"
#else
#include "linux/dbus_sleep_inhibitor.h"
#endif

#include <QScreen>
#include <QTimer>

const QList<MainWindow::Registration>& MainWindow::registrations()
{
    static const QList<Registration> all = {
        {"broadcaster", registerDnssdBroadcaster},  {"drop target", registerFileDropTarget},
        {"file-open panel", registerFileOpenPanel}, {"sleep inhibitor", registerSleepInhibitor},
        {"batch notice", registerBatchNotice},
    };
    return all;
}

QSize MainWindow::initialSize(const QScreen* screen)
{
    if (!screen)
        return preferredSize;
    // Room for the window system's frame around the window.
    constexpr QSize frameAllowance{16, 48};
    return preferredSize.boundedTo(screen->availableGeometry().size() - frameAllowance);
}

MainWindow::MainWindow(QWidget* parent) : MainWindow(registrations(), parent) {}

MainWindow::MainWindow(const QList<Registration>& registrations, QWidget* parent)
    : QMainWindow(parent)
{
    // The frame the window was given before anything is installed in it.
    // No minimum of our own: the column's layout sets the window's.
    resize(initialSize(screen()));
    _container = new QWidget(this);
    const QRect frame = geometry();
    const bool placed = testAttribute(Qt::WA_Moved);
    setCentralWidget(_container);
    // Back to the frame it had; a window that nobody placed keeps only its
    // size, so that the window system still chooses where it opens.
    if (placed)
        setGeometry(frame);
    else
        resize(frame.size());
    for (const Registration& registration : registrations)
        registration.install(_services);
#ifdef Q_OS_MACOS
    installDelegateAnswers();
#endif
    // Our own setup ends here; the app starts when the loop next turns.
    setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, _container, [this] { appMain(_container, _services); });
}
