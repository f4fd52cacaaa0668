#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The stalling FUSE volume mounted in this test process's own mount
// namespace, so that nothing outside the test ever sees it. `reason` says
// why it could not be had (not root, no FUSE); the test then skips.
class StalledVolume {
public:
    StalledVolume();
    ~StalledVolume();

    bool mounted() const { return _reason.isEmpty(); }
    QString reason() const { return _reason; }
    // A file that reads "abc", and one whose every look-up waits until the
    // volume is ended.
    QString readyPath() const;
    QString stalledPath() const;

    // Ends the volume's process: what waited on it then fails.
    void end();

    // Ends the volume after `seconds` unless disarmed first, so that a
    // UI-thread call that blocks on it returns and the test fails instead
    // of hanging. Returns false when it had to.
    void armWatchdog(int seconds);
    bool disarmWatchdog();

private:
    QTemporaryDir _folder;
    QProcess _process;
    QString _reason;
    std::thread _watchdog;
    std::mutex _mutex;
    std::condition_variable _disarmed;
    bool _disarm = false;
    std::atomic<bool> _fired = false;
};
