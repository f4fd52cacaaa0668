#pragma once

#include <QMainWindow>

// The application's main window. Its one job: put the view container in
// which the app runs into the window without changing the window's frame,
// register the native halves of the platform services, and start the app's
// entry on the next turn of the event loop, as an engine would.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The container that the app's entry fills.
    QWidget* viewContainer() const { return _container; }

private:
    QWidget* _container = nullptr;
};
