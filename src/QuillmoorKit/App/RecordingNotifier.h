#pragma once

#include "App/ForgottenTimerNotifying.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmoor {

// Records the reminder it would schedule and never shows one (nor asks to stop): the notifier of
// a model built without the desktop's notifications, and of the model's tests.
class RecordingNotifier final : public ForgottenTimerNotifying {
public:
    struct Reminder {
        QString title;
        QDateTime fireAt;

        bool operator==(const Reminder&) const = default;
    };

    void update(const std::optional<LocalEntry>& running) override;

    // The reminder of the last update: due when the running entry's whole time reaches 9 hours.
    std::optional<Reminder> scheduled;
};

} // namespace quillmoor
