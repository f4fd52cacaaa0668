/*
 * Plays the phone's end of an upload with plain socket calls on a thread of its own. The
 * constructor listens and learns its port before it starts the thread, which takes connections one
 * after another, reads each head, then either replies without the body or reads the body at the
 * set pace and replies. Waits for data go through a poll of 100 ms, so that the destructor's stop
 * flag is seen; the counters the test reads meanwhile are atomic.
 */
#include "threaded_peer.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Waits at most 100 ms for `fd` to become readable, so that the thread
// notices a stop.
bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // A hang-up or an error also counts as readable: the recv() that follows then returns 0 or
    // less and ends the connection.
    return ::poll(&p, 1, 100) > 0;
}

qint64 contentLength(const QByteArray& head)
{
    const QByteArray lower = head.toLower();
    const qsizetype at = lower.indexOf("content-length:");
    if (at < 0)
        return 0;
    const qsizetype end = lower.indexOf("\r\n", at);
    // 15 is the length of "content-length:"; what follows on that line is trimmed and parsed.
    return lower.mid(at + 15, end - at - 15).trimmed().toLongLong();
}

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // send() may take only part, hence the loop; MSG_NOSIGNAL turns a peer that has gone into
        // an error return, where SIGPIPE would by default end the whole test process.
        const ssize_t n =
            ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        at += n;
    }
}

} // namespace

ThreadedPeer::ThreadedPeer(Script script) : _script(std::move(script))
{
    _listening = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_script.receiveBuffer > 0)
        ::setsockopt(_listening, SOL_SOCKET, SO_RCVBUF, &_script.receiveBuffer,
                     sizeof _script.receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(_listening, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(_listening, 8);
    socklen_t size = sizeof address;
    ::getsockname(_listening, reinterpret_cast<sockaddr*>(&address), &size);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { _serve(); });
}

ThreadedPeer::~ThreadedPeer()
{
    _stop = true;
    // The thread polls the listening socket, so it has to end before the socket is closed.
    _thread.join();
    ::close(_listening);
}

void ThreadedPeer::_serve()
{
    for (int served = 0; served < _script.connections && !_stop;) {
        if (!readable(_listening))
            continue;
        const int fd = ::accept(_listening, nullptr, nullptr);
        if (fd < 0)
            continue;
        _bodyRead = 0;
        _serveOne(fd);
        ::close(fd);
        ++served;
        ++_served;
    }
}

void ThreadedPeer::_serveOne(int fd)
{
    QByteArray received;
    qsizetype headEnd = -1;
    char buffer[64 * 1024];
    while (headEnd < 0 && !_stop) {
        if (!readable(fd))
            continue;
        // One byte at a time up to the head's end: the body stays unread.
        const ssize_t n = ::recv(fd, buffer, 1, 0);
        if (n <= 0)
            return;
        received.append(buffer, n);
        headEnd = received.indexOf("\r\n\r\n");
    }
    if (_script.refuseAfterHead) {
        std::this_thread::sleep_for(_script.replyDelay);
        writeAll(fd, _script.reply);
        return;
    }
    const qint64 length = contentLength(received.left(headEnd));
    // Slices of 16 KiB, each followed by the pause that keeps the rate.
    const qint64 slice = _script.bytesPerSecond > 0 ? 16 * 1024 : qint64(sizeof buffer);
    const auto pause = _script.bytesPerSecond > 0
                           ? std::chrono::microseconds(slice * 1000000 / _script.bytesPerSecond)
                           : std::chrono::microseconds(0);
    auto due = std::chrono::steady_clock::now();
    while (_bodyRead < length && !_stop) {
        if (!readable(fd))
            continue;
        const ssize_t n = ::recv(fd, buffer, size_t(std::min(slice, length - _bodyRead)), 0);
        if (n <= 0)
            return;
        _bodyRead += n;
        if (pause.count() > 0) {
            // At 524288 bytes a second a slice of 16384 is worth 31250 µs, and a short read of
            // 4096 adds only its share, 7812 µs. Counting from `due`, not from now, keeps the time
            // spent in recv() from slowing the rate.
            due += pause * n / slice;
            std::this_thread::sleep_until(due);
        }
    }
    writeAll(fd, _script.reply);
    ::shutdown(fd, SHUT_WR);
}
