#include "http_client.h"

#include "failures.h"
#include "http_reply_parser.h"
#include "socket_options.h"

#include <QTcpSocket>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the socket may hold of the reply before we take it: a peer that
// talks while we upload is throttled by TCP instead of filling our memory.
constexpr qint64 replyReadBufferBytes = 64 * 1024;

// How often end() asks the system whether the phone has acknowledged the
// whole request: first soon, as on a fast link it has within a millisecond,
// then less often, as on a slow one it takes seconds.
constexpr std::chrono::milliseconds firstDeliveryPoll{1};
constexpr std::chrono::milliseconds lastDeliveryPoll{50};

QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port(80);
    if (port != 80)
        host += ':' + QByteArray::number(port);
    return host;
}

} // namespace

HttpClient::HttpClient(const TransferTimeouts& timeouts)
    : _timeouts(timeouts), _socket(new QTcpSocket(this))
{
    _socket->setReadBufferSize(replyReadBufferBytes);
    _timer.setSingleShot(true);
    // A coarse timer may fire 5 % early; the phone is owed its full 8 s.
    _timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
        _timedOut = true;
        _poke();
    });
    // Handlers only record and post a wake-up; they never run the waiter.
    QObject::connect(_socket, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError error) {
                         // Emitted before Qt aborts the socket on a failed write.
                         _keepEarlyBytes();
                         closeDescriptor(_spare);
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             _ended = true;
                         else if (!_socketError)
                             _socketError = _socket->errorString();
                         _poke();
                     });
    QObject::connect(_socket, &QTcpSocket::disconnected, this, [this] {
        _keepEarlyBytes();
        closeDescriptor(_spare);
        _ended = true;
        _poke();
    });
    QObject::connect(_socket, &QTcpSocket::stateChanged, this, [this] { _poke(); });
    // channelBytesWritten, not bytesWritten: Qt leaves out the latter when
    // a write happens inside a bytesWritten handler.
    QObject::connect(_socket, &QTcpSocket::channelBytesWritten, this, [this](int, qint64 bytes) {
        _handed += bytes;
        _poke();
    });
    QObject::connect(_socket, &QTcpSocket::readyRead, this, [this] { _poke(); });
    _poll.setSingleShot(true);
    QObject::connect(&_poll, &QTimer::timeout, this, [this] { _poke(); });
}

HttpClient::~HttpClient()
{
    QObject::disconnect(_socket, nullptr, this, nullptr);
    closeDescriptor(_spare);
    _socket->abort();
}

void HttpClient::_poke()
{
    if (!_waiter || _pokePosted)
        return;
    _pokePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _pokePosted = false;
            if (auto waiter = std::exchange(_waiter, nullptr))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

void HttpClient::_throwIfBroken() const
{
    if (_forced)
        throw SocketError(u"A conexão foi fechada."_s);
    if (_socketError)
        throw SocketError(*_socketError);
}

void HttpClient::_keepEarlyBytes()
{
    // Only while no reply is being read, and within what the socket itself
    // may buffer of it: first what Qt has read, then what the system still
    // holds, which Qt loses when a write fails before it read a reply that
    // came just before a reset.
    if (_reply)
        return;
    qint64 room = replyReadBufferBytes - _early.size();
    if (room > 0 && _socket->isOpen() && _socket->bytesAvailable() > 0)
        _early += _socket->read(room);
    room = replyReadBufferBytes - _early.size();
    if (room > 0)
        _early += takeReceived(_spare, room);
}

// Writing on a socket that is no longer connected is refused here: Qt would
// print a warning and drop the bytes.
static bool writable(const QTcpSocket& socket, bool ended)
{
    return !ended && socket.state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<> HttpClient::open(QUrl url)
{
    _throwIfBroken();
    _socket->connectToHost(url.host(), quint16(url.port(80)));
    _timedOut = false;
    _timer.start(_timeouts.connect);
    for (;;) {
        _throwIfBroken();
        if (_socket->state() == QAbstractSocket::ConnectedState)
            break;
        if (_ended || _socket->state() == QAbstractSocket::UnconnectedState)
            throw SocketError(_socket->errorString());
        if (_timedOut) {
            _socket->abort();
            throw SocketError(u"O telefone não aceitou a conexão a tempo."_s);
        }
        co_await _changed();
    }
    _timer.stop();
    _spare = spareDescriptor(*_socket);
    // Writing the body and waiting for the reply have no time limit of
    // their own: a phone that is gone is noticed by the system instead.
    keepAlive(*_socket, _timeouts);
}

void HttpClient::begin(const QByteArray& method, const QUrl& url, qint64 contentLength,
                       const Headers& headers)
{
    _throwIfBroken();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    // Header names in lower case, as HTTP receivers treat them alike.
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nhost: " + hostHeader(url) +
                      "\r\ncontent-length: " + QByteArray::number(contentLength) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    _contentLength = contentLength;
    _bodyWritten = 0;
    _headBytes = _queued + head.size();
    if (!writable(*_socket, _ended))
        throw SocketError(u"O telefone encerrou a conexão."_s);
    if (_socket->write(head) != head.size())
        throw SocketError(_socket->errorString());
    _queued += head.size();
}

void HttpClient::_failBody(qint64 wouldBe)
{
    forceClose();
    throw IoError(u"O arquivo mudou durante o envio (%1 bytes em vez de %2)."_s.arg(wouldBe).arg(
        _contentLength));
}

void HttpClient::write(const QByteArray& bytes)
{
    _throwIfBroken();
    if (_contentLength < 0 || bytes.size() > _contentLength - _bodyWritten)
        _failBody(_bodyWritten + bytes.size());
    if (!writable(*_socket, _ended))
        throw SocketError(u"O telefone encerrou a conexão."_s);
    if (_socket->write(bytes) != bytes.size())
        throw SocketError(_socket->errorString());
    _bodyWritten += bytes.size();
    _queued += bytes.size();
    // Hands what the system takes right now, instead of a loop turn later.
    _socket->flush();
}

qint64 HttpClient::bodyReceived()
{
    // Once the connection is gone the system no longer tells: the count
    // stays where it was.
    if (_forced || _ended || _socket->state() != QAbstractSocket::ConnectedState)
        return _received;
    const std::optional<qint64> held = unacknowledgedBytes(*_socket);
    // Where the system cannot tell, what it took counts as received.
    const qint64 acknowledged = _handed - held.value_or(0);
    _received = std::max(_received, std::clamp<qint64>(acknowledged - _headBytes, 0, _bodyWritten));
    return _received;
}

QCoro::Task<> HttpClient::flush()
{
    for (;;) {
        _throwIfBroken();
        // Everything the socket reported handed to the system counts as
        // written, even if the phone has answered and closed since. An
        // empty write buffer alone proves nothing: Qt empties it when the
        // connection breaks.
        if (_handed >= _queued)
            break;
        if (_ended || _socket->state() != QAbstractSocket::ConnectedState)
            throw SocketError(u"O telefone encerrou a conexão."_s);
        co_await _changed();
    }
}

bool HttpClient::_readReply()
{
    bool arrived = false;
    while (_socket->bytesAvailable() > 0) {
        _reply->feed(_socket->read(replyReadBufferBytes));
        arrived = true;
    }
    return arrived;
}

QCoro::Task<> HttpClient::end()
{
    _throwIfBroken();
    if (_bodyWritten != _contentLength)
        _failBody(_bodyWritten);
    co_await flush();
    std::chrono::milliseconds poll = firstDeliveryPoll;
    for (;;) {
        if (_forced)
            _throwIfBroken();
        // A reply that began counts as the body received: the phone has
        // answered it, whatever the system still holds.
        if (_socket->bytesAvailable() > 0 || !_early.isEmpty()) {
            _received = _bodyWritten;
            break;
        }
        // A connection that ended or broke is finish()'s to read, the count
        // left as it was: no file cut short counts as sent.
        if (_ended || _socketError || _socket->state() != QAbstractSocket::ConnectedState)
            break;
        // Where the system cannot tell, what it took counts as received.
        if (const std::optional<qint64> held = unacknowledgedBytes(*_socket); !held || *held == 0) {
            _received = _bodyWritten;
            break;
        }
        // The system signals room in its queue, never an empty one: it is
        // asked again on a timer, and readyRead wakes us for a reply.
        if (!_poll.isActive()) {
            _poll.start(poll);
            poll = std::min(poll * 2, lastDeliveryPoll);
        }
        co_await _changed();
    }
    _poll.stop();
}

QCoro::Task<int> HttpClient::finish(std::chrono::milliseconds headTimeout)
{
    _throwIfBroken();
    if (_bodyWritten != _contentLength)
        _failBody(_bodyWritten);
    co_await flush();
    _reply = std::make_unique<HttpReplyParser>();
    _reply->feed(std::exchange(_early, {}));
    _timedOut = false;
    _timer.start(headTimeout);
    for (;;) {
        // What already arrived counts even if the connection broke since.
        if (_forced)
            _throwIfBroken();
        _readReply();
        if (_reply->headDone())
            break;
        _throwIfBroken();
        if (_ended) {
            _reply->end();
            if (_reply->headDone())
                break;
            throw SocketError(u"O telefone encerrou a conexão sem responder."_s);
        }
        if (_timedOut)
            throw TimeoutError(u"O telefone não respondeu a tempo."_s);
        co_await _changed();
    }
    _timer.stop();
    co_return _reply->status();
}

QCoro::Task<QByteArray> HttpClient::readBody()
{
    _timedOut = false;
    _timer.start(_timeouts.replyBodyStall);
    for (;;) {
        if (_forced)
            _throwIfBroken();
        if (_readReply()) {
            // A byte came: the phone is still answering.
            _timedOut = false;
            _timer.start(_timeouts.replyBodyStall);
        }
        if (_reply->done())
            break;
        _throwIfBroken();
        if (_ended) {
            _reply->end();
            break;
        }
        if (_timedOut)
            throw TimeoutError(u"O telefone parou de enviar a resposta."_s);
        co_await _changed();
    }
    _timer.stop();
    co_return _reply->body();
}

std::optional<QByteArray> HttpClient::earlyRefusal()
{
    if (_reply || _forced)
        return std::nullopt;
    _keepEarlyBytes();
    HttpReplyParser reply;
    try {
        reply.feed(_early);
        if (!reply.headDone() || successStatus(reply.status()))
            return std::nullopt;
        // The connection is gone: a body it delimits is complete now.
        reply.end();
    } catch (const ExpectedFailure&) {
        // A refusal whose body was cut or malformed: its status still stands.
        if (!reply.headDone() || successStatus(reply.status()))
            return std::nullopt;
        return QByteArray();
    }
    return reply.done() ? reply.body() : QByteArray();
}

void HttpClient::forceClose()
{
    if (_forced)
        return;
    _forced = true;
    _timer.stop();
    _poll.stop();
    // The connection drops only once no descriptor holds it.
    closeDescriptor(_spare);
    // abort() emits its signals synchronously; the handlers only post.
    _socket->abort();
    _poke();
}
