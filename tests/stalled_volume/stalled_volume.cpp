/*
 * Mounts the stalling file system for one test and makes sure that a blocked test gets free again.
 * The constructor goes through the preconditions in order and stops at the first that fails,
 * leaving a reason that makes mounted() false. Killing the helper process is what releases
 * whatever waits on the volume; end() does it on request, and the watchdog thread does it after a
 * time limit. Arming and disarming share a flag guarded by the mutex, and the destructor disarms
 * before it ends the process and detaches the mount.
 */
#include "stalled_volume.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Mounting a file system on a directory changes the device number seen there, which is how the
// constructor notices the mount. A failed stat gives 0.
dev_t deviceOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
}

} // namespace

StalledVolume::StalledVolume()
{
    if (::geteuid() != 0) {
        _reason = u"mounting a FUSE volume needs root"_s;
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        _reason = u"/dev/fuse is missing"_s;
        return;
    }
    // A mount namespace of this process's own, whose mounts never reach the
    // rest of the system.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        _reason = u"no private mount namespace: "_s + QString::fromLocal8Bit(strerror(errno));
        return;
    }
    const QString point = _folder.filePath(u"volume"_s);
    QDir().mkpath(point);
    const dev_t before = deviceOf(point);
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(ZELVORA_STALLING_VOLUME), {point});
    if (!_process.waitForStarted(5000)) {
        _reason = u"the stalling volume did not start"_s;
        return;
    }
    // A started process has not necessarily mounted yet, so the mount point is polled every 10 ms
    // for up to 5 s.
    QDeadlineTimer deadline(5000);
    while (deviceOf(point) == before && !deadline.hasExpired())
        QThread::msleep(10);
    if (deviceOf(point) == before)
        _reason = u"the stalling volume was not mounted within 5 s"_s;
}

StalledVolume::~StalledVolume()
{
    // The watchdog thread has to be joined first: destroying a joinable std::thread terminates the
    // program.
    disarmWatchdog();
    end();
    ::umount2(QFile::encodeName(_folder.filePath(u"volume"_s)).constData(), MNT_DETACH);
}

QString StalledVolume::readyPath() const
{
    return _folder.filePath(u"volume/ready.mp3"_s);
}

QString StalledVolume::stalledPath() const
{
    return _folder.filePath(u"volume/stalled.mp3"_s);
}

void StalledVolume::end()
{
    // Without a running process the id would be 0, and kill with 0 signals the caller's whole
    // process group, the test included.
    if (_process.state() == QProcess::NotRunning)
        return;
    // Its stalled request threads never look at a gentler signal.
    ::kill(pid_t(_process.processId()), SIGKILL);
    _process.waitForFinished(5000);
}

void StalledVolume::armWatchdog(int seconds)
{
    // Read here on the calling thread, so that the watchdog works on a copy and never touches the
    // QProcess.
    const pid_t pid = pid_t(_process.processId());
    _watchdog = std::thread([this, seconds, pid] {
        std::unique_lock lock(_mutex);
        // The predicate makes a disarm that comes before the wait count too, and ignores spurious
        // wake-ups; false means the time ran out.
        if (!_disarmed.wait_for(lock, std::chrono::seconds(seconds), [this] { return _disarm; })) {
            _fired = true;
            ::kill(pid, SIGKILL);
        }
    });
}

bool StalledVolume::disarmWatchdog()
{
    if (_watchdog.joinable()) {
        {
            // The lock ends with this block, before the join: the watchdog needs the mutex to wake
            // up and finish.
            std::lock_guard lock(_mutex);
            _disarm = true;
        }
        _disarmed.notify_all();
        _watchdog.join();
    }
    return !_fired;
}
