#pragma once

#include "control_message.h"
#include "transfer_timeouts.h"

#include <QByteArrayView>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpServer;

// The control server: the listening socket, the one phone connection at a
// time, its line reader and silence timer. It holds no device or
// destination of its own; it reports every good message, and the end of the
// current connection, through one callback, and its owner decides what they
// mean.
class ControlServer {
public:
    // A good message of the current connection, or none when that
    // connection has ended (dropped for a bad line, silence, its end or an
    // error). Called on the event loop, never during drop().
    using Changed = std::function<void(std::optional<ControlMessage>)>;

    // `closed` tells whether the owner has begun to close: from then on no
    // phone is served and listen() gives up.
    ControlServer(TransferTimeouts timeouts, std::function<bool()> closed, Changed changed);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Binds 0.0.0.0 on a port that the system picks and starts accepting.
    // Completes with that port. Throws SocketError when the bind fails, or
    // StateError("O aplicativo foi fechado.") when closing began meanwhile.
    // The caller keeps the server alive across the wait.
    QCoro::Task<quint16> listen();

    // Destroys the current connection, if any, without a callback.
    void drop();

    // Closes the listening socket, if there is one.
    void stopListening();

private:
    struct Connection;

    void _accept(QTcpSocket* connection);
    void ended(const std::shared_ptr<Connection>& connection);
    void _readLines(const std::shared_ptr<Connection>& connection);
    void _feed(const std::shared_ptr<Connection>& connection, QByteArrayView chunk);
    // Handles what the connection's peer sent and we have not read yet, and
    // ends the connection if its end is among it.
    void _readUnread(std::shared_ptr<Connection> connection);
    bool _processLine(const std::shared_ptr<Connection>& connection, const QByteArray& line);

    TransferTimeouts _timeouts;
    std::function<bool()> _closed;
    Changed _changed;
    std::unique_ptr<QTcpServer> _server;
    QPointer<QTcpSocket> _socket;
    // The state of the connection in _socket.
    std::shared_ptr<Connection> _current;
};
