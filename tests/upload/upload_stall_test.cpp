// A file on a volume that stops answering (a network share whose server went
// away): its read blocks a pool thread for as long as the volume is silent.
// Cancelling the upload must not wait for it. The volume is a FUSE file
// system of the test's own, mounted in a mount namespace of the test's own.
#include "blocking_pool.h"
#include "file_chunk_source.h"
#include "global_pool_of_one.h"
#include "upload_support.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The stalling volume, mounted for one test; the destructor releases any
// read it holds, stops it and unmounts it.
class StallingVolume {
public:
    // Why it cannot be mounted here, or none when it can.
    static std::optional<QString> unavailable()
    {
        if (::geteuid() != 0)
            return u"mounting a FUSE volume needs root"_s;
        if (!QFileInfo::exists(u"/dev/fuse"_s))
            return u"there is no /dev/fuse"_s;
        QProcess probe;
        probe.start(u"/usr/bin/python3"_s, {u"-c"_s, u"import fuse"_s});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            return u"Debian's python3-fuse is not installed"_s;
        return std::nullopt;
    }

    explicit StallingVolume(const QTemporaryDir& dir)
        : _mount(dir.filePath(u"volume"_s)), _release(dir.filePath(u"release"_s)),
          _mark(dir.filePath(u"reading"_s))
    {
        QDir().mkpath(_mount);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"STALL_RELEASE"_s, _release);
        environment.insert(u"STALL_MARK"_s, _mark);
        _daemon.setProcessEnvironment(environment);
        _daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _daemon.start(u"/usr/bin/python3"_s, {QString::fromUtf8(STALLING_VOLUME_SCRIPT), _mount,
                                              u"-f"_s, u"-o"_s, u"direct_io"_s});
        _ready = _daemon.waitForStarted(5000) &&
                 spinUntil([&] { return QFileInfo::exists(file()); }, 10s);
    }

    ~StallingVolume()
    {
        release();
        _daemon.terminate();
        if (!_daemon.waitForFinished(5000)) {
            _daemon.kill();
            _daemon.waitForFinished(5000);
        }
        ::umount2(QFile::encodeName(_mount).constData(), MNT_DETACH);
    }

    bool ready() const { return _ready; }
    QString file() const { return _mount + u"/a.mp3"_s; }
    // Whether a read has reached the volume.
    bool reading() const { return QFileInfo::exists(_mark); }
    // Lets every read, held and later, answer.
    void release()
    {
        QFile flag(_release);
        flag.open(QIODevice::WriteOnly);
    }

private:
    QString _mount;
    QString _release;
    QString _mark;
    QProcess _daemon;
    bool _ready = false;
};

// Puts the test's main thread, and the threads and processes it starts from
// now on, in a mount namespace of their own whose mounts nobody else sees.
bool enterOwnMountNamespace()
{
    // Pool threads made earlier would stay in the old namespace and not see
    // the volume; this ends them, and the pool makes new ones from here.
    blockingPool().waitForDone();
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

TEST_F(UploadTest, CancelDoesNotWaitForAReadThatHangs)
{
    if (const auto why = StallingVolume::unavailable())
        GTEST_SKIP() << "needs a FUSE volume: " << why->toStdString();
    ASSERT_TRUE(enterOwnMountNamespace()) << "unshare or mount failed";
    StallingVolume volume(dir);
    ASSERT_TRUE(volume.ready());

    const QString path = volume.file();
    auto result = send(u"a.mp3"_s, 4096, FileChunkSource::open(path));
    ASSERT_TRUE(spinUntil([&] { return volume.reading() || result->done; }, 10s));
    ASSERT_FALSE(result->done) << failureOf(*result).type;
    spinFor(100ms);
    ASSERT_FALSE(result->done);

    QElapsedTimer clock;
    clock.start();
    cancellation->cancel();
    ASSERT_TRUE(settle(result, 2s)) << "the upload waits for the hung read";
    const qint64 elapsed = clock.elapsed();
    std::cout << "[ figures  ] cancel to UploadCancelled with the read hung: " << elapsed
              << " ms\n";
    EXPECT_EQ(failureOf(*result).type, "UploadCancelled");
    EXPECT_LT(elapsed, 1000);
    expectCleanedUp();
    // The read is still blocked, and it still holds the file.
    EXPECT_EQ(openDescriptorsFor(path), 1);

    // When the volume answers at last, the result is dropped and the file
    // closed then.
    volume.release();
    EXPECT_TRUE(spinUntil([&] { return openDescriptorsFor(path) == 0; }, 5s));
    EXPECT_TRUE(endpoint.last().body.isEmpty());
}

// Where the machine has one core, Qt's global pool has one thread: a read
// hung there kept every later file from being opened, so that nothing could
// be sent until the volume answered.
TEST_F(UploadTest, AHungReadLeavesTheNextFileFree)
{
    if (const auto why = StallingVolume::unavailable())
        GTEST_SKIP() << "needs a FUSE volume: " << why->toStdString();
    ASSERT_TRUE(enterOwnMountNamespace()) << "unshare or mount failed";
    StallingVolume volume(dir);
    ASSERT_TRUE(volume.ready());
    GlobalPoolOfOne oneCore;

    auto hung = send(u"a.mp3"_s, 4096, FileChunkSource::open(volume.file()));
    ASSERT_TRUE(spinUntil([&] { return volume.reading() || hung->done; }, 10s));
    ASSERT_FALSE(hung->done) << failureOf(*hung).type;
    cancellation->cancel();
    ASSERT_TRUE(settle(hung, 2s));
    EXPECT_EQ(failureOf(*hung).type, "UploadCancelled");

    const QString local = dir.filePath(u"b.mp3"_s);
    QFile file(local);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'b'));
    file.close();
    cancellation = std::make_shared<UploadCancellation>();
    auto next = send(u"b.mp3"_s, 4096, FileChunkSource::open(local));
    ASSERT_TRUE(settle(next, 5s)) << "the next file waits for the hung read";
    EXPECT_EQ(next->value, u"ok"_s) << failureOf(*next).type;
    EXPECT_EQ(endpoint.last().body, QByteArray(4096, 'b'));
    volume.release();
}
