/*
 * Gathers requests from loopback connections and writes back the reply scripted for each one's
 * index. Bytes pass from accept() to readFrom() as they arrive; a request gets its index when its
 * head is complete, not when it connects, and that index picks the entry in _replies. Once the
 * body has its declared length, answer() runs at once or the connection waits for release().
 */
#include "upload_endpoint.h"

#include <QTcpSocket>
#include <algorithm>

// One client's state between reads. _connections owns it, and index stays -1 until the head is in.
struct UploadEndpoint::Connection {
    QTcpSocket* socket = nullptr;
    int index = -1;
    QByteArray buffer;
    qint64 length = -1;
    bool headDone = false;
    bool answered = false;
    bool waiting = false;
};

UploadEndpoint::UploadEndpoint()
{
    _server.listen(QHostAddress::LocalHost, 0);
    _port = _server.serverPort();
    QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { accept(); });
}

UploadEndpoint::~UploadEndpoint()
{
    for (const auto& connection : _connections) {
        // Handlers go first, because abort() can emit signals and none may reach an object that is
        // being destroyed.
        QObject::disconnect(connection->socket, nullptr, nullptr, nullptr);
        connection->socket->abort();
        connection->socket->deleteLater();
    }
}

void UploadEndpoint::refuseAfter(int count)
{
    _refuseAfter = count;
    // Covers a count that is already reached, such as 0 before any reply. Sockets already accepted
    // stay open.
    if (_answered >= count)
        _server.close();
}

int UploadEndpoint::completeRequests() const
{
    return int(std::count_if(_requests.begin(), _requests.end(),
                             [](const Request& request) { return request.complete; }));
}

int UploadEndpoint::held() const
{
    return int(std::count_if(_connections.begin(), _connections.end(),
                             [](const auto& connection) { return connection->waiting; }));
}

void UploadEndpoint::accept()
{
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        _connections.append(connection);
        // The handler holds a weak pointer, so it does not keep the Connection alive once the list
        // lets go.
        std::weak_ptr<Connection> weak = connection;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, weak] {
            if (auto connection = weak.lock())
                readFrom(connection);
        });
    }
}

void UploadEndpoint::readFrom(const std::shared_ptr<Connection>& connection)
{
    connection->buffer.append(connection->socket->readAll());
    if (!connection->headDone) {
        // The head may come in pieces, so the buffer is kept until the blank line shows up.
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        request.head = connection->buffer.left(end);
        const QList<QByteArray> lines = request.head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers[line.left(colon).trimmed().toLower()] =
                    line.mid(colon + 1).trimmed();
        }
        // Without a Content-Length the length is 0, and the request completes as soon as its head
        // is in.
        connection->length = request.headers.value("content-length", "0").toLongLong();
        // What follows the blank line is already body: with a length of 5 and "hel" in this read,
        // the request completes when "lo" arrives.
        connection->buffer.remove(0, end + 4);
        connection->headDone = true;
        connection->index = int(_requests.size());
        _requests.append(request);
    }
    // Looked up again on every call, since append() may move the list's elements.
    Request& request = _requests[connection->index];
    request.body.append(connection->buffer);
    connection->buffer.clear();
    if (!request.complete && request.body.size() >= connection->length) {
        request.complete = true;
        const Reply reply = _replies.value(connection->index);
        if (reply.hold)
            connection->waiting = true;
        else
            answer(connection);
    }
}

void UploadEndpoint::answer(const std::shared_ptr<Connection>& connection)
{
    if (connection->answered)
        return;
    connection->answered = true;
    connection->waiting = false;
    // Read again here, so a script changed while the reply was held still takes effect.
    const Reply reply = _replies.value(connection->index);
    if (reply.hangUp) {
        connection->socket->abort();
        ++_answered;
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) +
                     " Scripted\r\n"
                     "Content-Type: text/plain; charset=utf-8\r\n"
                     "Content-Length: " +
                     QByteArray::number(reply.body.size()) +
                     "\r\n"
                     "Connection: close\r\n\r\n" +
                     reply.body;
    connection->socket->write(out);
    connection->socket->flush();
    ++_answered;
    if (_refuseAfter >= 0 && _answered >= _refuseAfter)
        _server.close();
}

void UploadEndpoint::release()
{
    for (const auto& connection : _connections) {
        if (connection->waiting)
            answer(connection);
    }
}
