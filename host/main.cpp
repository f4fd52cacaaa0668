#include "application_icon.h"
#include "main_window.h"
#include "platform_services.h"
#include "process_end.h"
#include "quit_on_signal.h"
#include "single_instance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The process ends as this goes, without waiting for the pool's threads.
    ProcessEnd end;
    // A signal to end closes the windows, as the user would, then quits.
    QuitOnSignal quitOnSignal([] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    // Docks and panels tie the window to its menu entry by this name, and
    // show this icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZELVORA_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
#ifndef Q_OS_MACOS
    // A bundle is one instance by itself; elsewhere a second start hands
    // over to the first and ends before it announces anything.
    SingleInstance instance;
    if (!instance.claim())
        return 0;
#endif
    auto* window = new MainWindow;
#ifndef Q_OS_MACOS
    instance.setWindow(window);
#endif
    window->show();
    const int status = QApplication::exec();
    // The services hold bus connections and objects of the application:
    // they end before it does, not among the static objects after it.
    PlatformServices::instance() = {};
    end.setStatus(status);
    return status;
}
