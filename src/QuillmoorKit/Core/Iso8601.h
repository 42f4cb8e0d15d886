#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Instants as text: the ISO 8601 internet date-time form ("2025-03-04T09:15:00Z").
namespace quillmoor::Iso8601 {

enum class Fraction {
    Refused, // whole seconds only (the state file and the saved queue)
    Allowed, // an optional fraction of a second (the service's answers)
};

// The instant in UTC, or nothing when `text` is not exactly "yyyy-MM-ddTHH:mm:ss[.f+](Z|±HH:mm)"
// naming a real date and time.
std::optional<QDateTime> parse(QStringView text, Fraction fraction);

// UTC with a "Z" and whole seconds; any fraction is dropped (rounded toward the past).
QString formatWholeSeconds(const QDateTime& instant);

// UTC with a "Z"; milliseconds are written only when the instant has some, so a whole second
// reads back under either Fraction.
QString formatKeepingMilliseconds(const QDateTime& instant);

// Drops any fraction of a second, toward the past.
QDateTime truncatedToSeconds(const QDateTime& instant);

} // namespace quillmoor::Iso8601
