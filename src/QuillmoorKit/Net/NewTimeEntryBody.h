#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmoor {

// The body that creates a time entry. Without hours the service starts the entry's timer.
struct NewTimeEntryBody {
    qint64 projectId = 0;
    qint64 taskId = 0;
    QString spentDate;
    std::optional<QString> notes;
    std::optional<double> hours;

    // Absent fields are left out; throws EncodingError for hours that are not finite.
    QByteArray toJson() const;

    bool operator==(const NewTimeEntryBody&) const = default;
};

} // namespace quillmoor
