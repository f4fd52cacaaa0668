/*
 * Runs a D-Bus daemon on a socket in a temporary folder, and a Python process of fake services
 * beside it, for as long as a PrivateBus object lives. The constructor writes the config, starts
 * the daemon and takes the address from its first output line; startFakes() hands that address to
 * the fakes. From then on the fakes report through their stdout, one JSON object a line, which
 * readEvents() gathers into a list that events() and waitFor() search. Requests to the fakes go
 * the other way, as D-Bus calls made by control().
 */
#include "private_bus.h"

#include "spin.h"

#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// A bus where everyone may own any name and talk to anyone: only this
// test's processes can reach its socket.
QByteArray busConfig(const QString& socketPath)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           socketPath.toUtf8() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Asks politely first and kills only after 3 s, so tearing down one process blocks for about 6 s
// at worst.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PrivateBus::PrivateBus()
{
    const QString configPath = _dir.filePath(u"bus.conf"_s);
    QFile config(configPath);
    // Each early return leaves _address empty, which is how isUp() tells a failed start.
    if (!config.open(QIODevice::WriteOnly))
        return;
    config.write(busConfig(_dir.filePath(u"bus"_s)));
    config.close();
    // The daemon's own complaints (it may not raise its descriptor limit)
    // are not ours to show.
    _daemon.setStandardErrorFile(QProcess::nullDevice());
    // With --nofork the daemon stays our direct child, so stop() reaches it; the printed address
    // doubles as the sign that it is listening.
    _daemon.start(u"dbus-daemon"_s,
                  {u"--config-file="_s + configPath, u"--nofork"_s, u"--print-address=1"_s});
    if (!spinUntil(
            [&] { return _daemon.canReadLine() || _daemon.state() == QProcess::NotRunning; }))
        return;
    _address = QString::fromUtf8(_daemon.readLine().trimmed());
    // Qt keeps connections by name for the whole process, so a fresh name keeps a later PrivateBus
    // from being given an earlier one's connection.
    _connectionName = u"private-bus-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

PrivateBus::~PrivateBus()
{
    // The fakes and our own connection go before the daemon they depend on.
    stop(_fakes);
    if (!_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(_connectionName);
    stop(_daemon);
}

QDBusConnection PrivateBus::connection() const
{
    // Qt returns the existing connection when the name is already open, so repeated calls share
    // one.
    return QDBusConnection::connectToBus(_address, _connectionName);
}

bool PrivateBus::startFakes(const QStringList& flags)
{
    // Only stderr is forwarded to the test's output; stdout stays ours to read, as it carries the
    // events.
    _fakes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _fakes.start(u"/usr/bin/python3"_s,
                 QStringList{QString::fromUtf8(FAKE_DESKTOP_SERVICES), u"--bus"_s, _address} +
                     flags);
    // Also ends when the process exits, so a script that fails at once doesn't use up the whole
    // wait.
    if (!spinUntil([&] { return _fakes.canReadLine() || _fakes.state() == QProcess::NotRunning; }))
        return false;
    return _fakes.readLine().trimmed() == "ready";
}

void PrivateBus::readEvents()
{
    _unread += _fakes.readAllStandardOutput();
    qsizetype end;
    // A read may end in mid-line: after `{"event":"a"}\n{"ev` the first object is stored and
    // `{"ev` stays in _unread until its rest arrives.
    while ((end = _unread.indexOf('\n')) >= 0) {
        const QByteArray line = _unread.left(end);
        _unread.remove(0, end + 1);
        const QJsonDocument event = QJsonDocument::fromJson(line);
        if (event.isObject())
            _events.append(event.object());
    }
}

QList<QJsonObject> PrivateBus::events(const QString& kind)
{
    readEvents();
    QList<QJsonObject> found;
    // Nothing is ever removed from _events, so each call returns the full history of that kind,
    // oldest first.
    for (const QJsonObject& event : _events) {
        if (event.value(u"event"_s).toString() == kind)
            found.append(event);
    }
    return found;
}

std::optional<QJsonObject> PrivateBus::waitFor(const QString& kind)
{
    // An event that came before this call counts too, so a second wait for the same kind returns
    // the same first event.
    if (!spinUntil([&] { return !events(kind).isEmpty(); }))
        return std::nullopt;
    return events(kind).front();
}

void PrivateBus::control(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.zelvora.FakeDesktop"_s, u"/org/zelvora/FakeDesktop"_s,
                                       u"org.zelvora.FakeDesktop"_s, method);
    call.setArguments(arguments);
    connection().call(call);
}

void PrivateBus::invokeAction(uint id, const QString& action)
{
    control(u"InvokeAction"_s, {id, action});
}

void PrivateBus::closeNotification(uint id)
{
    control(u"CloseNotification"_s, {id});
}

QDBusConnection PrivateBus::nowhere()
{
    return QDBusConnection::connectToBus(u"unix:path=/nonexistent/zelvora-no-bus"_s, u"nowhere"_s);
}
