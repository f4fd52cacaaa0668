#pragma once

#include <functional>
#include <utility>

// One hold on the computer's sleep: while it lives the computer stays awake.
// It lets go exactly once, on release() or when destroyed, whichever comes
// first; a hold that failed to take is simply empty. Move-only, so one batch
// owns it and its end cannot forget it.
class SleepHold {
public:
    SleepHold() = default;
    explicit SleepHold(std::function<void()> release) : _release(std::move(release)) {}
    SleepHold(SleepHold&& other) noexcept : _release(std::exchange(other._release, nullptr)) {}
    SleepHold& operator=(SleepHold&& other) noexcept
    {
        if (this != &other) {
            release();
            _release = std::exchange(other._release, nullptr);
        }
        return *this;
    }
    SleepHold(const SleepHold&) = delete;
    SleepHold& operator=(const SleepHold&) = delete;
    ~SleepHold() { release(); }

    void release() noexcept
    {
        auto release = std::exchange(_release, nullptr);
        if (!release)
            return;
        // Letting go must never fail the batch that ends.
        try {
            release();
        } catch (...) {
        }
    }

private:
    std::function<void()> _release;
};
