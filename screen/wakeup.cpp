/*
 * Resumes the waiting coroutine from a zero-delay timer; wakes that arrive before it fires share
 * that one resume.
 */
#include "wakeup.h"

#include <QTimer>
#include <utility>

void Wakeup::wake()
{
    _woken = true;
    if (_waiter)
        _resumeLater();
}

void Wakeup::_resumeLater()
{
    if (_resumePosted)
        return;
    _resumePosted = true;
    QTimer::singleShot(0, &_context, [this] {
        _resumePosted = false;
        if (auto waiter = std::exchange(_waiter, nullptr))
            waiter.resume();
    });
}
