#pragma once

#include "Core/LocalEntry.h"

#include <functional>
#include <optional>

namespace quillmoor {

// The reminder of a timer left running: the app model reports the running entry after every
// change of its state and hears back through `onStop` when the user asks to stop the timer.
class ForgottenTimerNotifying {
public:
    virtual ~ForgottenTimerNotifying() = default;

    // Run on the main thread when the user picks the reminder's stop action.
    std::function<void()> onStop;

    // The running entry, or nullopt when no timer runs (or the model is not ready).
    virtual void update(const std::optional<LocalEntry>& running) = 0;
};

} // namespace quillmoor
