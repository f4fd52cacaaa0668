#include "main_window.h"

#include "app_main.h"
#include "dnssd_broadcaster.h"
#include "file_drop_target.h"
#include "file_open_panel.h"
#include "platform_services.h"

#include <QPointer>
#include <QTimer>

namespace {

// The registration order that the app relies on: broadcaster, drop target,
// file-open panel.
void registerPlatformServices(PlatformServices& services)
{
    registerDnssdBroadcaster(services);
    registerFileDropTarget(services);
    registerFileOpenPanel(services);
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    // The frame the window was given before anything is installed in it.
    resize(720, 640);
    setMinimumSize(480, 480);
    _container = new QWidget(this);
    const QRect frame = geometry();
    setCentralWidget(_container);
    setGeometry(frame);
    registerPlatformServices(PlatformServices::instance());
    // Our own setup ends here; the app starts when the loop next turns.
    setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> container = _container;
    QTimer::singleShot(0, _container, [container] {
        if (container)
            appMain(container);
    });
}
