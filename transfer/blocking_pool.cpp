#include "blocking_pool.h"

#include <QThreadPool>

namespace {

// Normal work needs a thread or two at a time: a batch reads one chunk
// ahead, a drop tells folders from files, the announcement registers. A
// call that hangs keeps its thread until it returns, so the bound leaves
// room for many of them before new work has to wait.
constexpr int threadsAtMost = 64;

} // namespace

QThreadPool& blockingPool()
{
    // Made once and never destroyed: a pool's destructor waits for its
    // threads, and one still blocked when the process ends must not hold
    // that end up.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(threadsAtMost);
        return made;
    }();
    return *pool;
}
