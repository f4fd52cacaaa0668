#pragma once

#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

// Runs a task that nobody awaits. An exception that escapes it would vanish
// inside the coroutine machinery, so it is handed to the application-wide
// handler instead: expected failures never get this far, so whatever does is
// a programming error.
void launchDetached(QCoro::Task<> task);

// The application-wide handler of uncaught failures: logs, then ends the
// process. Tests may replace it.
using UncaughtHandler = std::function<void(std::exception_ptr)>;
void setUncaughtHandler(UncaughtHandler handler);
void handleUncaught(std::exception_ptr failure);
