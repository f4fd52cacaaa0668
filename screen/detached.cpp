#include "detached.h"

#include "log_categories.h"

#include <QString>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

void logAndEnd(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        consoleLine(u"programming error: "_s + QString::fromLocal8Bit(error.what()));
    } catch (...) {
        consoleLine(u"programming error of unknown type"_s);
    }
    std::abort();
}

UncaughtHandler& handler()
{
    static UncaughtHandler current = logAndEnd;
    return current;
}

QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        handleUncaught(std::current_exception());
    }
}

} // namespace

void setUncaughtHandler(UncaughtHandler replacement)
{
    handler() = replacement ? std::move(replacement) : UncaughtHandler(logAndEnd);
}

void handleUncaught(std::exception_ptr failure)
{
    handler()(std::move(failure));
}

void launchDetached(QCoro::Task<> task)
{
    // The guard task starts at once and runs to its first wait; nobody
    // awaits it, and its frame frees itself when it ends.
    guarded(std::move(task));
}
