#pragma once

#include "Core/LocalEntry.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace quillmoor {

// The reminder of a timer left running: the app model reports the running entry after every
// change of its state and hears back through `stopRequested` when the user asks to stop the timer.
class ForgottenTimerNotifying : public QObject {
    Q_OBJECT

public:
    // After the running entry's virtual start: when its whole time reaches 9 hours.
    static constexpr qint64 reminderDelaySeconds = 32400;

    using QObject::QObject;

    // The reminder's localized title for `entry`.
    static QString title(const LocalEntry& entry);
    // When the reminder for a running entry is due, before any shortest delay is applied.
    static QDateTime fireTime(const LocalEntry& entry);

    // The running entry, or nullopt when no timer runs (or the model is not ready).
    virtual void update(const std::optional<LocalEntry>& running) = 0;

Q_SIGNALS:
    // On the main thread, when the user picks the reminder's stop action.
    void stopRequested();
};

} // namespace quillmoor
