// The control server.
//
// Protocol, as seen on the wire (TCP, one phone at a time):
//
//   computer -> phone   "OK\n" right after the accept, and nothing else, ever
//   phone -> computer   line*          line    = json-object LF   (<= 4096 bytes before LF)
//
//   json-object         {"version": 1, "device": TEXT, "type": "idle"}
//                     | {"version": 1, "device": TEXT, "type": "target",
//                        "name": TEXT, "port": 1..65535, "route": UUID,
//                        "session": UUID, "maxBytes": INT > 0, "extensions": ".ext(,.ext)*"}
//
// Every bad or over-long line, and 8 s without a good one after the greeting,
// ends the connection by an abrupt close. The phone learns of it only by that.
#include "control_server.h"

#include "failures.h"
#include "line_reader.h"
#include "socket_options.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <cerrno>
#include <netinet/in.h>
#include <qcoro/qcorotimer.h>
#include <sys/socket.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Bounds what one readyRead hands us, on top of the line limit itself.
constexpr qint64 controlReadBufferBytes = 64 * 1024;

// How much of the current connection's unread bytes a newcomer makes us
// read before we call that connection alive: a phone that is still talking
// this much has not gone.
constexpr qint64 unreadLimitBytes = 256 * 1024;

// The server listens on AnyIPv4, so every peer is an IPv4 address.
QString dottedDecimal(const QHostAddress& address)
{
    return QHostAddress(address.toIPv4Address()).toString();
}

void destroy(QTcpSocket* socket)
{
    // A destroyed connection must never reach the server again: not from
    // the disconnected() that abort() emits synchronously, which would run
    // the change callback from the owner's destructor, nor from a silence
    // timer that fires before the deferred delete. So the handlers go
    // first, then the connection.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    for (QTimer* timer : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
    }
    socket->abort();
    socket->deleteLater();
}

} // namespace

// The state of one accepted connection; held by its handlers and dropped
// with them when the socket goes.
struct ControlServer::Connection {
    QTcpSocket* socket = nullptr;
    QString peer;
    LineReader reader;
    QTimer* silence = nullptr;
    // A good line has come on it.
    bool identified = false;
};

ControlServer::ControlServer(TransferTimeouts timeouts, std::function<bool()> closed,
                             Changed changed)
    : _timeouts(timeouts), _closed(std::move(closed)), _changed(std::move(changed))
{
}

ControlServer::~ControlServer()
{
    drop();
}

QCoro::Task<quint16> ControlServer::listen()
{
    auto server = std::make_unique<QTcpServer>();
    // The system's default backlog rather than Qt's 50, so that a burst of
    // connections is refused by us at once instead of waiting in SYN retries.
    server->setListenBacklogSize(SOMAXCONN);
    if (!server->listen(QHostAddress::AnyIPv4, 0))
        throw SocketError(server->errorString());
    // Qt binds synchronously; one turn of the event loop stands for the wait
    // of the bind, so that a close() arriving meanwhile is honoured here.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (_closed()) {
        server->close();
        throw StateError(u"O aplicativo foi fechado."_s);
    }
    QTcpServer* raw = server.get();
    _server = std::move(server);
    const auto acceptPending = [this, raw] {
        while (QTcpSocket* connection = raw->nextPendingConnection())
            _accept(connection);
    };
    QObject::connect(raw, &QTcpServer::newConnection, raw, acceptPending);
    // A phone that connected during the wait above was signalled to nobody.
    acceptPending();
    co_return _server->serverPort();
}

void ControlServer::_accept(QTcpSocket* connection)
{
    // A phone that sent a line, closed and connected again at once: its
    // new connection may be accepted before the old one's line and end have
    // been read. Reading them now applies the line and ends the old one, so
    // the newcomer is served; only a current connection that is still open
    // keeps the slot.
    if (!_closed() && _current)
        _readUnread(_current);
    if (_closed() || _socket) {
        destroy(connection);
        return;
    }
    _socket = connection;
    connection->setReadBufferSize(controlReadBufferBytes);
    keepAlive(*connection, _timeouts);
    connection->write("OK\n", 3);

    auto state = std::make_shared<Connection>();
    state->socket = connection;
    state->peer = dottedDecimal(connection->peerAddress());
    state->silence = new QTimer(connection);
    state->silence->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a phone is owed its full limit.
    state->silence->setTimerType(Qt::PreciseTimer);
    state->silence->setInterval(_timeouts.silence);
    _current = state;

    // The handlers capture `this` raw: the socket is their context, and the
    // server destroys its sockets before it goes.
    QObject::connect(state->silence, &QTimer::timeout, connection, [this, state] {
        if (!state->identified)
            ended(state);
    });
    QObject::connect(connection, &QTcpSocket::readyRead, connection,
                     [this, state] { _readLines(state); });
    QObject::connect(connection, &QTcpSocket::disconnected, connection,
                     [this, state] { ended(state); });
    QObject::connect(connection, &QTcpSocket::errorOccurred, connection,
                     [this, state](QAbstractSocket::SocketError) {
                         // No end event is wanted after an error.
                         QObject::disconnect(state->socket, nullptr, state->socket, nullptr);
                         ended(state);
                     });
    state->silence->start();
}

void ControlServer::ended(const std::shared_ptr<Connection>& connection)
{
    connection->silence->stop();
    if (_socket != connection->socket)
        return;
    drop();
    _changed(std::nullopt);
}

void ControlServer::_readLines(const std::shared_ptr<Connection>& connection)
{
    if (_socket != connection->socket)
        return;
    _feed(connection, connection->socket->readAll());
}

void ControlServer::_feed(const std::shared_ptr<Connection>& connection, QByteArrayView chunk)
{
    const auto outcome = connection->reader.feed(
        chunk, [&](const QByteArray& line) { return _processLine(connection, line); });
    if (outcome == LineReader::Outcome::Overlong)
        ended(connection);
}

void ControlServer::_readUnread(std::shared_ptr<Connection> connection)
{
    // What Qt has taken from the system already comes first.
    if (connection->socket->bytesAvailable() > 0)
        _readLines(connection);
    // Then what the system still holds, straight from the descriptor and
    // without waiting: a peek would only see the first unread byte and take
    // a connection that ended behind its last line for an open one.
    QByteArray buffer(controlReadBufferBytes, Qt::Uninitialized);
    qint64 taken = 0;
    while (_socket == connection->socket && taken < unreadLimitBytes) {
        const qintptr fd = connection->socket->socketDescriptor();
        if (fd < 0) {
            ended(connection);
            return;
        }
        ssize_t got = -1;
        do {
            got = ::recv(int(fd), buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            taken += got;
            _feed(connection, QByteArrayView(buffer.constData(), got));
            continue;
        }
        // The end of the stream or an error: gone. Nothing waiting: open.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            ended(connection);
        return;
    }
}

bool ControlServer::_processLine(const std::shared_ptr<Connection>& connection,
                                 const QByteArray& line)
{
    ControlMessage message;
    try {
        message = parseControlLine(line, connection->peer);
    } catch (const ExpectedFailure&) {
        // A message that is not well-formed or has a value of the wrong type
        // ends the connection silently; a programming error passes on.
        ended(connection);
        return false;
    }
    connection->identified = true;
    connection->silence->stop();
    _changed(std::move(message));
    // The change callback may have dropped this very connection.
    return _socket == connection->socket;
}

void ControlServer::drop()
{
    // Emptied before the destroy: the connection's end handler may still
    // run, during the abort or later, and must find it no longer current.
    QTcpSocket* connection = _socket;
    _socket = nullptr;
    _current.reset();
    if (connection)
        destroy(connection);
}

void ControlServer::stopListening()
{
    if (_server)
        _server->close();
}
