#pragma once

#include "transfer_timeouts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QTcpSocket;
class HttpReplyParser;

// The one-request HTTP/1.1 client of an upload, over a connection of its
// own. The body is not buffered here: each write goes to the socket at once
// and flush() waits until the socket has handed it all to the system.
//
// Every wait suspends on the client's own wake-up, which socket events,
// timers and forceClose() only ever post to the event loop; so forceClose()
// never resumes a waiter synchronously, and the waiter, once resumed, finds
// the client closed and fails with SocketError.
//
// Not deleted while something awaits it: forceClose() first, let the waiter
// fail, then deleteLater().
class HttpClient : public QObject {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    // Uses the connect time-out and, once connected, the keepalive settings.
    explicit HttpClient(const TransferTimeouts& timeouts);
    ~HttpClient() override;

    // Connects to the URL's host and port. Throws SocketError when the
    // connection is refused, unreachable, not made within the connect
    // time-out, or force-closed meanwhile. The connection carries TCP
    // keepalive with a user timeout, so a phone that vanishes later fails
    // whatever waits on it with SocketError.
    QCoro::Task<> open(QUrl url);

    // Puts the request head on the connection. `headers` follow Host and
    // Content-Length in the given order; the body must then be exactly
    // `contentLength` bytes.
    void begin(const QByteArray& method, const QUrl& url, qint64 contentLength,
               const Headers& headers);

    // Hands a piece of the body to the socket. A piece that would take the
    // body past the announced length is not written: the connection is
    // aborted and IoError thrown, so no body of another length goes out.
    void write(const QByteArray& bytes);

    // Body bytes the phone has received: those handed to the system less
    // what it still holds unacknowledged, where it can tell, else those
    // handed to it. Never falls; the whole body once end() has seen the
    // phone receive it or answer.
    // Cheap enough to ask several times a second, also while a flush()
    // waits.
    qint64 bodyReceived();

    // Waits until the socket reports every byte written so far as handed to
    // the system. Throws SocketError when the connection breaks or is
    // force-closed first: bytes the socket dropped never count as sent.
    QCoro::Task<> flush();

    // Ends the body: flushes it, then waits until the phone has received
    // the whole request (the system holds none of it unacknowledged), or
    // its reply has begun, or the connection has ended or broken (for
    // finish() to tell). Like writing, this has no time limit of its own:
    // a phone that stops acknowledging is given up by the system (see
    // open()). Throws IoError (and aborts) if the body is short of the
    // announced length, SocketError when a flush fails or on forceClose().
    QCoro::Task<> end();

    // Ends the request (see end(); at once after it) and waits at most
    // `headTimeout` for the reply's status and headers; completes with the
    // status. Throws IoError (and aborts) if the body is short of the
    // announced length, TimeoutError when the head does not come in time,
    // SocketError, or FormatError for a reply that is not HTTP.
    QCoro::Task<int> finish(std::chrono::milliseconds headTimeout);

    // The reply body, read to its end; at most HttpReplyParser::bodyLimit
    // bytes, else FormatError. A pause of the reply stall limit without a
    // byte throws TimeoutError; the body as a whole has no time limit.
    QCoro::Task<QByteArray> readBody();

    // After a failed write or flush: the body of a reply that the phone
    // sent before the connection broke, when that reply's head is complete
    // and its status is outside 200-299; none otherwise. An early 2xx is
    // no answer to a body that did not arrive whole.
    std::optional<QByteArray> earlyRefusal();

    // Drops the connection at once; every pending and later operation fails.
    void forceClose();

private:
    struct Wake {
        HttpClient* client;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { client->_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    // Suspends until the next event that may have changed the client's state.
    Wake _changed() { return Wake{this}; }
    void _poke();
    void _throwIfBroken() const;
    [[noreturn]] void _failBody(qint64 wouldBe);
    // Feeds what has arrived to the reply parser; whether anything had.
    bool _readReply();
    void _keepEarlyBytes();

    TransferTimeouts _timeouts;
    QTcpSocket* _socket;
    QTimer _timer;
    // Wakes end() to ask the system again.
    QTimer _poll;
    bool _timedOut = false;
    bool _forced = false;
    bool _ended = false;
    std::optional<QString> _socketError;
    std::coroutine_handle<> _waiter;
    bool _pokePosted = false;
    qint64 _contentLength = -1;
    qint64 _bodyWritten = 0;
    // Request bytes given to the socket, and those it reported written.
    qint64 _queued = 0;
    qint64 _handed = 0;
    // Request bytes up to the end of the head.
    qint64 _headBytes = 0;
    // The last answer of bodyReceived().
    qint64 _received = 0;
    // What the phone sent before we read its reply, saved when the
    // connection ends: Qt drops its read buffer when it aborts a socket.
    QByteArray _early;
    // A second descriptor of the connection, from its opening until it ends
    // (see spareDescriptor()), so that a reply is still read after Qt has
    // closed its own in a failed write.
    int _spare = -1;
    std::unique_ptr<HttpReplyParser> _reply;
};
