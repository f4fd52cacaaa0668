#pragma once

#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// Awaits `body`; whatever it throws is kept aside while `cleanUp` runs, and
// passes on unchanged after it, so that a clean-up that must wait (a stop,
// a close) still runs before a failure reaches the caller. `cleanUp` is
// called with the body's failure, or with none when the body ended well;
// it may return a task, which is awaited. A clean-up that throws replaces
// the body's failure.
//
// The body is a task already started, made by a coroutine of its own: a
// coroutine takes what it uses as parameters, so nothing it holds dies with
// the expression that made it.
template <typename CleanUp> QCoro::Task<> afterCleanup(QCoro::Task<> body, CleanUp cleanUp)
{
    std::exception_ptr failure;
    try {
        co_await std::move(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (std::is_void_v<decltype(cleanUp(failure))>)
        cleanUp(failure);
    else
        co_await cleanUp(failure);
    if (failure)
        std::rethrow_exception(failure);
}

template <typename T, typename CleanUp>
QCoro::Task<T> afterCleanup(QCoro::Task<T> body, CleanUp cleanUp)
{
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result.emplace(co_await std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if constexpr (std::is_void_v<decltype(cleanUp(failure))>)
        cleanUp(failure);
    else
        co_await cleanUp(failure);
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}
