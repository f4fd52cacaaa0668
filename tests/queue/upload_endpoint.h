#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <memory>

// The phone's upload side, scripted by a test: an HTTP/1.1 server on
// 127.0.0.1 that takes one POST per connection, keeps what it received and
// answers as told. Runs on the test's event loop.
class UploadEndpoint {
public:
    struct Reply {
        int status = 200;
        QByteArray body = "ok";
        // Hold the reply, once the body is in, until release().
        bool hold = false;
        // Close the connection, once the body is in, instead of answering.
        bool hangUp = false;
    };

    struct Request {
        QByteArray head;
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        bool complete = false;
    };

    UploadEndpoint();
    ~UploadEndpoint();

    quint16 port() const { return _port; }

    // The reply to the request at `index` (0-based); others get the default.
    void script(int index, Reply reply) { _replies[index] = std::move(reply); }
    // Stop listening once `count` replies have gone out, so that the next
    // connection is refused; 0 stops at once.
    void refuseAfter(int count);
    // Sends held replies.
    void release();

    const QList<Request>& requests() const { return _requests; }
    int completeRequests() const;
    // Requests whose body is in and whose reply is held.
    int held() const;

private:
    struct Connection;
    void accept();
    void readFrom(const std::shared_ptr<Connection>& connection);
    void answer(const std::shared_ptr<Connection>& connection);

    QTcpServer _server;
    quint16 _port = 0;
    QMap<int, Reply> _replies;
    QList<Request> _requests;
    QList<std::shared_ptr<Connection>> _connections;
    int _answered = 0;
    int _refuseAfter = -1;
};
