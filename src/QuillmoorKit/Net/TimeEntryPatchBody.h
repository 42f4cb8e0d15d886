#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmoor {

// The body that changes an existing time entry: exactly the present fields are sent.
struct TimeEntryPatchBody {
    std::optional<qint64> projectId;
    std::optional<qint64> taskId;
    std::optional<QString> spentDate;
    std::optional<QString> notes;
    std::optional<double> hours;

    // Only the present fields; nothing present gives an empty object. Throws EncodingError for
    // hours that are not finite.
    QByteArray toJson() const;

    bool operator==(const TimeEntryPatchBody&) const = default;
};

} // namespace quillmoor
