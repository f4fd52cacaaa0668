/*
 * Builds two network namespaces and the veth pair between them with the ip tool, and moves the
 * calling thread between them with setns(). The constructor keeps a descriptor of the thread's
 * first namespace, runs the setup steps in order and ends inside the near namespace. Socket calls
 * hop to the far namespace just long enough to create a descriptor, and the destructor returns to
 * the first namespace before deleting both. Since setns() affects one thread only, construction,
 * use and destruction belong on the same thread.
 */
#include "namespace_link.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

std::optional<QString> NamespaceLink::unavailable()
{
    if (::geteuid() != 0)
        return u"network namespaces need root"_s;
    if (QStandardPaths::findExecutable(u"ip"_s).isEmpty())
        return u"the ip tool is not installed"_s;
    return std::nullopt;
}

NamespaceLink::NamespaceLink()
{
    // The number is below 2^24, so it has at most six hexadecimal digits. An interface name such
    // as "zpn" plus six digits is 9 characters long, within Linux's limit of 15.
    const QString id = QString::number(QRandomGenerator::system()->bounded(1u << 24), 16);
    _near = u"zpe-near-"_s + id;
    _far = u"zpe-far-"_s + id;
    _farLink = u"zpf"_s + id;
    const QString nearLink = u"zpn"_s + id;
    // Opened before the thread moves, since this descriptor is the way back for the destructor.
    // O_CLOEXEC keeps it out of the ip processes started below.
    _original = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    // Each step needs the ones before it: the link needs both namespaces, the addresses need the
    // link, and the thread enters last. The first failure skips the rest and leaves _ready false.
    // The /24 prefix puts both addresses on one subnet, so no route has to be added.
    _ready = _original >= 0 && run({u"netns"_s, u"add"_s, _near}) &&
             run({u"netns"_s, u"add"_s, _far}) &&
             run({u"link"_s, u"add"_s, nearLink, u"netns"_s, _near, u"type"_s, u"veth"_s, u"peer"_s,
                  u"name"_s, _farLink, u"netns"_s, _far}) &&
             run({u"-n"_s, _near, u"addr"_s, u"add"_s, QString::fromLatin1(nearAddress) + u"/24"_s,
                  u"dev"_s, nearLink}) &&
             run({u"-n"_s, _far, u"addr"_s, u"add"_s, QString::fromLatin1(farAddress) + u"/24"_s,
                  u"dev"_s, _farLink}) &&
             run({u"-n"_s, _near, u"link"_s, u"set"_s, nearLink, u"up"_s}) &&
             run({u"-n"_s, _far, u"link"_s, u"set"_s, _farLink, u"up"_s}) && enter(_near);
}

// The thread leaves first, because a namespace lives on while a thread is inside it, even after
// its name is deleted. The deletions also run after a partial setup, where ip merely fails for a
// name that was never made. The veth pair needs no step of its own: it goes when a namespace
// holding one end is destroyed.
NamespaceLink::~NamespaceLink()
{
    if (_original >= 0) {
        ::setns(_original, CLONE_NEWNET);
        ::close(_original);
    }
    run({u"netns"_s, u"del"_s, _near});
    run({u"netns"_s, u"del"_s, _far});
}

// True only when ip ended by itself within 10 seconds with exit code 0; a missing program or a
// timeout gives false. Merging the channels keeps ip's output in the QProcess, away from the
// test's own.
bool NamespaceLink::run(const QStringList& arguments) const
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(u"ip"_s, arguments);
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

// Switches the calling thread (the test's main thread) into a namespace;
// sockets made afterwards belong to it for their whole life.
bool NamespaceLink::enter(const QString& name) const
{
    // The ip tool keeps a file for each named namespace in this folder, and opening it gives the
    // descriptor setns() needs.
    const QByteArray path = QFile::encodeName(u"/var/run/netns/"_s + name);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

// A TCP socket of the far namespace: a socket keeps the namespace it was
// made in, so this thread goes there for the call and comes back.
int NamespaceLink::_socketInFar() const
{
    if (!_ready || !enter(_far))
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    enter(_near);
    return fd;
}

// The caller owns the returned descriptor and must close it. The thread is already back in the
// near namespace when connect() runs, but the socket still sends from the far one.
int NamespaceLink::connectFromFar(quint16 port) const
{
    const int fd = _socketInFar();
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, nearAddress, &address.sin_addr);
    // The handshake is the kernel's: it completes before the host accepts.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int NamespaceLink::listenInFar() const
{
    const int fd = _socketInFar();
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    // sin_port stays 0 from the initialisation above, which makes bind() pick a free port;
    // getsockname() on the returned descriptor tells which. The caller closes that descriptor.
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, farAddress, &address.sin_addr);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// With -n, ip itself works in the far namespace, so the calling thread stays in the near one.
void NamespaceLink::cut()
{
    run({u"-n"_s, _far, u"link"_s, u"set"_s, _farLink, u"down"_s});
}
