#pragma once

#include "task_wait.h"

#include <chrono>
#include <exception>

// Runs `task` to its end while spinning the event loop, for at most
// `timeout`. True when the task ended; what it threw goes to `failure`.
inline bool runBounded(QCoro::Task<> task, std::exception_ptr* failure = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    try {
        finish(std::move(task), timeout);
    } catch (const TaskTimedOut&) {
        return false;
    } catch (...) {
        if (failure)
            *failure = std::current_exception();
    }
    return true;
}
