#pragma once

#include "spin.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <type_traits>

// Runs `task` to its end on the test's event loop and returns its result or
// rethrows its failure. QCoro::waitFor cannot stand in: an exception from the
// task leaves it waiting for ever. Bounded, so a task that never ends fails
// the test instead of hanging it.
template <typename T>
T finish(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct Outcome {
        bool done = false;
        std::exception_ptr failure;
        std::optional<Value> value;
    };
    auto outcome = std::make_shared<Outcome>();
    // By-value parameters, no captures: the coroutine frame owns what it uses.
    [](QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                outcome->value = co_await task;
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    }(std::move(task), outcome);

    if (!spinUntil([&] { return outcome->done; }, timeout))
        throw std::runtime_error("the task did not finish in time");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}
