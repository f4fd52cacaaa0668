#include "application_icon.h"
#include "application_names.h"
#include "main_window.h"
#include "process_end.h"
#include "qt_translation.h"
#include "quit_on_signal.h"
#include "single_instance.h"

#include <QApplication>
#include <QList>
#include <QPointer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The process ends as this goes, without waiting for the pool's threads.
    ProcessEnd end;
    // A signal to end removes the windows, which disposes the screen as
    // closing them does, then quits. Nothing is asked, not even while a
    // batch runs: a logout's stop cannot wait for an answer.
    QuitOnSignal quitOnSignal([] {
        QList<QPointer<QWidget>> windows;
        const auto all = QApplication::topLevelWidgets();
        for (QWidget* widget : all)
            // A popup (the file dialog's completion list) belongs to the
            // object that made it, which deletes it in its turn.
            if (!widget->parentWidget() && widget->windowType() != Qt::Popup)
                windows.append(widget);
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        QCoreApplication::quit();
    });
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    // Docks and panels tie the window to its menu entry by this name, and
    // show this icon for it.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(ZELVORA_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    // Qt's own texts in the application's language, before any dialog.
    installQtTranslation();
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
    // Named once the window exists: Qt's X11 plugin takes the class of
    // WM_CLASS from the application's name as it makes the first window,
    // and keeps it, so the class stays the executable's name that the menu
    // entry's StartupWMClass and window rules match.
    nameApplication();
    const int status = QApplication::exec();
    end.setStatus(status);
    return status;
}
