#pragma once

#include <functional>
#include <memory>

namespace quillmoor {

// A subscription to sleep reports. Destroying it ends the reports; no callback runs after that.
class SleepWatch {
public:
    virtual ~SleepWatch() = default;
};

// Tells when the computer goes to sleep and when it wakes up again.
class SleepEvents {
public:
    virtual ~SleepEvents() = default;

    // Reports on the main thread until the handle is destroyed: `willSleep` before the computer
    // sleeps (the watch holds the sleep back until it has run), `didWake` after it woke. Either
    // may be empty; without `willSleep` the watch never holds the sleep back.
    [[nodiscard]] virtual std::unique_ptr<SleepWatch> watch(
        std::function<void()> willSleep, std::function<void()> didWake)
        = 0;
};

} // namespace quillmoor
