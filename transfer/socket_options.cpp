#include "socket_options.h"

#include <QAbstractSocket>
#include <QVariant>
#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// SIOCOUTQ; macOS has SO_NWRITE in <sys/socket.h> instead.
#ifdef __linux__
#include <linux/sockios.h>
#endif

namespace {

void setInt(int fd, int option, int value)
{
    ::setsockopt(fd, IPPROTO_TCP, option, &value, sizeof value);
}

} // namespace

void keepAlive(QAbstractSocket& socket, const TransferTimeouts& timeouts)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return;
    const int idle = int(timeouts.keepaliveIdle.count());
    const int interval = int(timeouts.keepaliveInterval.count());
    const int probes = timeouts.keepaliveProbes;
    // Unanswered data or probes for this long end the connection too: a
    // keepalive alone never fires while data waits to be acknowledged.
    const int giveUpSeconds = idle + interval * probes;

    // The idle time before the first probe: Linux names it TCP_KEEPIDLE,
    // macOS TCP_KEEPALIVE.
#if defined(TCP_KEEPIDLE)
    setInt(fd, TCP_KEEPIDLE, idle);
#elif defined(TCP_KEEPALIVE)
    setInt(fd, TCP_KEEPALIVE, idle);
#endif
#ifdef TCP_KEEPINTVL
    setInt(fd, TCP_KEEPINTVL, interval);
#endif
#ifdef TCP_KEEPCNT
    setInt(fd, TCP_KEEPCNT, probes);
#endif
    // How long sent data may go unacknowledged: Linux's TCP_USER_TIMEOUT in
    // milliseconds, macOS's TCP_RXT_CONNDROPTIME in seconds.
#if defined(TCP_USER_TIMEOUT)
    setInt(fd, TCP_USER_TIMEOUT, giveUpSeconds * 1000);
#elif defined(TCP_RXT_CONNDROPTIME)
    setInt(fd, TCP_RXT_CONNDROPTIME, giveUpSeconds);
#endif
}

int spareDescriptor(const QAbstractSocket& socket)
{
    const int fd = int(socket.socketDescriptor());
    // Close-on-exec, like Qt's own descriptors.
    return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

QByteArray takeReceived(int fd, qint64 max)
{
    QByteArray bytes;
    while (fd >= 0 && bytes.size() < max) {
        char buffer[16 * 1024];
        const size_t room = size_t(std::min<qint64>(qint64(sizeof buffer), max - bytes.size()));
        const ssize_t n = ::recv(fd, buffer, room, MSG_DONTWAIT);
        if (n <= 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}

void closeDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Linux: SIOCOUTQ counts what is not yet acknowledged, SIOCOUTQNSD only
// what is not yet sent; sent bytes may still wait in a queue on the way (a
// shaped link holds seconds of them), so only the acknowledgement says the
// phone has them. macOS: SO_NWRITE, the bytes in the send buffer, which TCP
// keeps there until they are acknowledged.
std::optional<qint64> unacknowledgedBytes(const QAbstractSocket& socket)
{
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return std::nullopt;
#if defined(SIOCOUTQ)
    int held = 0;
    if (::ioctl(fd, SIOCOUTQ, &held) != 0)
        return std::nullopt;
    return held;
#elif defined(SO_NWRITE)
    int held = 0;
    socklen_t size = sizeof held;
    if (::getsockopt(fd, SOL_SOCKET, SO_NWRITE, &held, &size) != 0)
        return std::nullopt;
    return held;
#else
    return std::nullopt;
#endif
}
