#pragma once

#include "platform_services.h"

#include <QList>
#include <QMainWindow>
#include <QSize>

class QScreen;

// The application's main window. Its one job: put the view container in
// which the app runs into the window without changing the window's frame,
// register the native halves of the platform services, and start the app's
// entry with them on the next turn of the event loop, as an engine would.
// The services live as long as the window; the screen keeps what it uses.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // One platform service's native half and how the host registers it.
    struct Registration {
        const char* service;
        void (*install)(PlatformServices& services);
    };

    // Registers `registrations` in their order: the platform's own unless a
    // test replaces one that cannot run where it runs.
    explicit MainWindow(QWidget* parent = nullptr);
    explicit MainWindow(const QList<Registration>& registrations, QWidget* parent = nullptr);

    // The size the window asks for before anything is installed in it: room
    // for the card, a running batch and a few result lines.
    static constexpr QSize preferredSize{720, 820};
    // The frame it opens with: the preferred size, bounded by what the
    // screen has room for at its scale.
    static QSize initialSize(const QScreen* screen);

    // In the order the app relies on: broadcaster, drop target, file-open
    // panel (which brings the bookmark access with it), then the sleep
    // inhibitor and the batch notice.
    static const QList<Registration>& registrations();

private:
    QWidget* _container = nullptr;
    PlatformServices _services;
};
