#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quillmoor {

// A pending timer. Destroying the handle cancels it; an action never runs after that.
class ScheduledTimer {
public:
    virtual ~ScheduledTimer() = default;
};

// Timers on the main thread, behind an interface so tests can drive time (tests/support has a
// manual one tied to a test clock).
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `action` once after `delay`.
    [[nodiscard]] virtual std::unique_ptr<ScheduledTimer> singleShot(
        std::chrono::milliseconds delay, std::function<void()> action)
        = 0;

    // Runs `action` every `interval` until the handle is destroyed.
    [[nodiscard]] virtual std::unique_ptr<ScheduledTimer> repeating(
        std::chrono::milliseconds interval, std::function<void()> action)
        = 0;
};

// The production scheduler, on QTimer. Delays longer than a QTimer can hold (about 24 days) fire
// early, at that limit; callers re-check their condition when their action runs.
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) override;
    std::unique_ptr<ScheduledTimer> repeating(
        std::chrono::milliseconds interval, std::function<void()> action) override;
};

} // namespace quillmoor
