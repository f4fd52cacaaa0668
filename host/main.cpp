#include "application_icon.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    // Docks and panels tie the window to its menu entry by this name, and
    // show this icon for it.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZELVORA_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    auto* window = new MainWindow;
    window->show();
    return QApplication::exec();
}
