#pragma once

#include "desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <map>

// Desktop notifications through org.freedesktop.Notifications on the
// session bus. A click on a notification (its "default" action) runs that
// notification's callback. Each new notification replaces the previous one,
// so a run leaves at most one of ours on screen.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    // `appId` is the application's desktop file name: the server takes the
    // icon and the application's settings from it.
    explicit FreedesktopNotifier(QString appId, QObject* parent = nullptr);
    FreedesktopNotifier(QString appId, QDBusConnection session, QObject* parent = nullptr);

    void notify(const QString& title, const QString& body,
                std::function<void()> activated) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    void _shown(const QDBusPendingCall& answer, std::function<void()> activated);

    QString _appId;
    QDBusConnection _bus;
    uint _shownId = 0;
    // Callbacks of the notifications still on screen, by the server's id.
    std::map<uint, std::function<void()>> _activations;
};
