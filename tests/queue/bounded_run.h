#pragma once

#include "scripted_phone.h"

#include <chrono>
#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

// Runs `task` to its end while spinning the event loop, for at most
// `timeout` (QCoro::waitFor has no bound and never returns from a task that
// throws). True when the task ended; what it threw goes to `failure`.
inline bool runBounded(QCoro::Task<> task, std::exception_ptr* failure = nullptr,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    struct Outcome {
        bool done = false;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto wrap = [](QCoro::Task<> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    };
    auto running = wrap(std::move(task), outcome);
    const bool ended = spinUntil([&] { return outcome->done; }, timeout);
    if (failure)
        *failure = outcome->failure;
    return ended;
}
