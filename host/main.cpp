#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Closing the last window ends the application.
    QApplication::setQuitOnLastWindowClosed(true);
    auto* window = new MainWindow;
    window->show();
    return QApplication::exec();
}
