#pragma once

#include <QDBusConnection>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own (its own config and socket in a temporary
// folder), and the fake desktop services (tests/fixtures/
// fake_desktop_services.py) on it. One bus stands in for both the system
// and the session bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isUp() const { return !_address.isEmpty(); }
    // Our own client connection to the bus.
    QDBusConnection connection() const;
    // Starts the fakes with `flags` ("--login1", "--refuse", "portal", …)
    // and waits until they own their names.
    bool startFakes(const QStringList& flags);
    // The events the fakes reported so far, of `kind` ("login1.Inhibit", …).
    QList<QJsonObject> events(const QString& kind);
    // Waits (at most 5 s) until an event of `kind` has come; the first one.
    std::optional<QJsonObject> waitFor(const QString& kind);
    // Makes the fake notification server report a click.
    void invokeAction(uint id, const QString& action);
    void closeNotification(uint id);

    // A connection to no bus at all (an address where nothing listens).
    static QDBusConnection nowhere();

private:
    void readEvents();
    void control(const QString& method, const QVariantList& arguments);

    QTemporaryDir _dir;
    QProcess _daemon;
    QProcess _fakes;
    QString _address;
    QString _connectionName;
    QByteArray _unread;
    QList<QJsonObject> _events;
};
