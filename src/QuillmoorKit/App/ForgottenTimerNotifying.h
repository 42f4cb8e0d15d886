#pragma once

#include "Core/LocalEntry.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace quillmoor {

// The reminder of a timer left running: the app model reports the running entry after every
// change of its state and hears back through `onStop` when the user asks to stop the timer.
class ForgottenTimerNotifying {
public:
    // After the running entry's virtual start: when its whole time reaches 9 hours.
    static constexpr qint64 reminderDelaySeconds = 32400;

    virtual ~ForgottenTimerNotifying() = default;

    // The reminder's localized title for `entry`.
    static QString title(const LocalEntry& entry);
    // When the reminder for a running entry is due, before any shortest delay is applied.
    static QDateTime fireTime(const LocalEntry& entry);

    // Run on the main thread when the user picks the reminder's stop action.
    std::function<void()> onStop;

    // The running entry, or nullopt when no timer runs (or the model is not ready).
    virtual void update(const std::optional<LocalEntry>& running) = 0;
};

} // namespace quillmoor
