#pragma once

#include <QObject>
#include <coroutine>

// A point where one coroutine waits until someone wakes it. The waiter
// resumes on a later turn of the event loop, never inside wake(), so that
// whoever wakes it (a platform callback, dispose) has returned first. A
// wake that comes before the wait is kept: the wait then passes at once.
class Wakeup {
public:
    Wakeup() = default;
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;

    void wake();

    // `co_await wakeup.next();` passes once woken, and takes the wake.
    struct Wait {
        Wakeup* wakeup;
        bool await_ready() const noexcept { return wakeup->_woken; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { wakeup->_waiter = waiter; }
        void await_resume() const noexcept { wakeup->_woken = false; }
    };
    Wait next() { return Wait{this}; }

private:
    void _resumeLater();

    bool _woken = false;
    bool _resumePosted = false;
    std::coroutine_handle<> _waiter;
    // The context of the queued resume: it ends with the Wakeup, so a
    // resume never reaches a Wakeup that is gone.
    QObject _context;
};
