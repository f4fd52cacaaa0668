// A thousand phones at once against the control port: the current
// connection must go on undisturbed, every other one must be closed with
// nothing written, and no file descriptor may stay behind.
#include "scripted_phone.h"
#include "task_wait.h"
#include "transfer_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

qsizetype openDescriptors()
{
    // System is needed because the links to sockets and pipes lead to no file on disk, and Files
    // alone would leave them out.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

struct FloodResult {
    int connected = 0;
    int closedByHost = 0;
    int receivedBytes = 0;
    int stillOpen = 0;
};

// Raw sockets on a thread of their own, so that the flood really is
// simultaneous while the host keeps its event loop.
FloodResult flood(quint16 port, int count, std::chrono::milliseconds patience)
{
    FloodResult result;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i) {
        // Non-blocking, so that connect returns at once and the attempts overlap; how each one
        // went shows later, in poll and recv.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fds.push_back({fd, POLLIN, 0});
    }
    // Counts the sockets opened, whether or not their handshake is over; running out of
    // descriptors shows here as a number below count.
    result.connected = int(fds.size());

    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::vector<bool> done(fds.size(), false);
    int remaining = int(fds.size());
    while (remaining > 0 && std::chrono::steady_clock::now() < deadline) {
        ::poll(fds.data(), fds.size(), 50);
        // Takes each socket until its end is seen. A poll waits 50 ms at most, so the deadline is
        // checked even when nothing happens.
        for (size_t i = 0; i < fds.size(); ++i) {
            if (done[i] || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[16];
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                // Counts the read, not its length: a three-byte reply taken in one go adds 1. Zero
                // still means that nothing came.
                ++result.receivedBytes;
                continue;
            }
            if (n < 0 && errno == EAGAIN)
                continue;
            // Reached on end of stream (0) or on an error other than EAGAIN, such as a reset; both
            // count as closed.
            done[i] = true;
            // poll reports hang-ups and errors even with no events asked for, so it is done[i]
            // that keeps a socket from being counted twice.
            fds[i].events = 0;
            ++result.closedByHost;
            --remaining;
        }
    }
    result.stillOpen = remaining;
    // Our ends stay open until the loop is over, then all go, so that none of them is left in the
    // later descriptor count.
    for (const pollfd& entry : fds)
        ::close(entry.fd);
    return result;
}

} // namespace

TEST(ControlFlood, ThousandConnectionsLeaveTheCurrentOneAlone)
{
    int changes = 0;
    auto host = TransferHost::create([&] { ++changes; });
    const quint16 port = finish(host->listen());

    ScriptedPhone phone;
    ASSERT_TRUE(phone.connectTo(port));
    ASSERT_EQ(phone.readAtLeast(3), QByteArray("OK\n"));
    phone.sendLine(ScriptedPhone::targetLine(8080));
    ASSERT_TRUE(spinUntil([&] { return host->destination() != nullptr; }));
    const auto destination = host->destination();
    const int changesBefore = changes;
    spinFor(100ms);
    // Taken with the phone connected and things settled, so both ends of its connection are in the
    // baseline and only the flood can add to it.
    const qsizetype before = openDescriptors();

    constexpr int count = 1000;
    std::atomic<bool> finished = false;
    FloodResult result;
    QElapsedTimer clock;
    clock.start();
    std::thread thread([&] {
        // The flood gives up after 60 s, inside the 90 s wait below. result is a plain struct: it
        // is read only after the join.
        result = flood(port, count, 60s);
        finished = true;
    });
    // The host serves the flood on this thread's event loop meanwhile.
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }, 90s));
    thread.join();
    const qint64 elapsed = clock.elapsed();
    spinFor(200ms);

    std::printf("flood: %d connections, %d closed by the host, %d left open, %d got bytes, "
                "%lld ms; descriptors %lld before, %lld after\n",
                result.connected, result.closedByHost, result.stillOpen, result.receivedBytes,
                static_cast<long long>(elapsed), static_cast<long long>(before),
                static_cast<long long>(openDescriptors()));

    EXPECT_EQ(result.connected, count);
    EXPECT_EQ(result.closedByHost, count);
    EXPECT_EQ(result.receivedBytes, 0);
    EXPECT_EQ(openDescriptors(), before);

    // The current connection never noticed.
    EXPECT_TRUE(phone.stillOpen());
    // Compares pointers: a destination replaced by an equal one would fail too.
    EXPECT_EQ(host->destination(), destination);
    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(phone.received(), QByteArray("OK\n"));
    // An idle line must still clear the destination and name the device, which shows that the host
    // goes on reading this connection after the flood.
    phone.sendLine(ScriptedPhone::idleLine("Pixel 9"));
    ASSERT_TRUE(spinUntil([&] { return host->destination() == nullptr; }));
    EXPECT_EQ(host->device(), QStringLiteral("Pixel 9"));

    finish(host->close());
}

int main(int argc, char** argv)
{
    // Room for a thousand clients and their accepted ends in one process.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // A thousand clients and as many accepted ends need over 2000 descriptors. The soft limit
    // cannot pass the hard one: a hard limit of 4096 gives 4096, a larger one gives 8192 at most.
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
