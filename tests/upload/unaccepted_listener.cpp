/*
 * Fills the accept queue of a loopback socket with real connections until one no longer completes,
 * which leaves later clients hanging in their connect. The constructor keeps the connected fillers
 * open, as they stand for the occupied queue. After release() has drained it, acceptNext() can
 * take a client whose SYN is sent again, and readAccepted() reads from that same descriptor.
 */
#include "unaccepted_listener.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Starts a non-blocking connection; true when it completes within `wait`.
bool connectsWithin(int fd, quint16 port, int waitMs)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    // The socket turns writable when the attempt succeeds and also when it fails, so SO_ERROR has
    // to tell which.
    pollfd entry{fd, POLLOUT, 0};
    if (::poll(&entry, 1, waitMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0;
}

} // namespace

UnacceptedListener::UnacceptedListener()
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back.
    sockaddr_in address = loopback(0);
    ::bind(_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A backlog of 0 still queues one connection; the next one then waits.
    ::listen(_listener, 0);
    socklen_t size = sizeof address;
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size);
    _port = ntohs(address.sin_port);
    // With room for one connection, the first probe connects and is kept; the second gets no
    // answer in 200 ms and ends the loop with _full set.
    for (int i = 0; i < 4 && !_full; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connectsWithin(fd, _port, 200)) {
            _fillers.push_back(fd);
        } else {
            ::close(fd);
            _full = true;
        }
    }
}

UnacceptedListener::~UnacceptedListener()
{
    for (int fd : _fillers)
        ::close(fd);
    if (_accepted >= 0)
        ::close(_accepted);
    ::close(_listener);
}

void UnacceptedListener::release()
{
    // Take the queued fillers off the queue so that a retried SYN fits.
    ::fcntl(_listener, F_SETFL, ::fcntl(_listener, F_GETFL) | O_NONBLOCK);
    // In non-blocking mode accept() fails once the queue is empty, which ends the loop.
    for (;;) {
        const int fd = ::accept(_listener, nullptr, nullptr);
        if (fd < 0)
            break;
        ::close(fd);
    }
    for (int fd : _fillers)
        ::close(fd);
    // Emptied so that the destructor does not close the same descriptors again.
    _fillers.clear();
}

bool UnacceptedListener::acceptNext(std::chrono::milliseconds timeout)
{
    pollfd entry{_listener, POLLIN, 0};
    if (::poll(&entry, 1, int(timeout.count())) != 1)
        return false;
    _accepted = ::accept(_listener, nullptr, nullptr);
    return _accepted >= 0;
}

QByteArray UnacceptedListener::readAccepted(std::chrono::milliseconds timeout, bool* closed)
{
    QByteArray bytes;
    *closed = false;
    QDeadlineTimer deadline(timeout);
    while (_accepted >= 0 && !deadline.hasExpired()) {
        pollfd entry{_accepted, POLLIN, 0};
        if (::poll(&entry, 1, int(deadline.remainingTime())) != 1)
            break;
        char buffer[4096];
        const ssize_t got = ::read(_accepted, buffer, sizeof buffer);
        // Zero is the peer's end of stream and a negative value an error; both set *closed, while
        // a timeout leaves it false.
        if (got <= 0) {
            *closed = true;
            break;
        }
        bytes.append(buffer, got);
    }
    return bytes;
}
