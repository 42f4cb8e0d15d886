#pragma once

#include "Core/LocalEntry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

// The recent use of every project and task pair (QuickAddParser::usage), kept beside the entries it
// counts so that a keystroke does not count them again. The owner of the entries tells it of every
// change; it counts again on the next read after one, or when today is another day.
class UsageTable {
public:
    // The entries changed: the counts are stale.
    void entriesChanged() { m_today.reset(); }

    // The counts of `entries` for `today`, which must be the entries as of the last entriesChanged().
    const QHash<QString, qint64>& counts(const QList<LocalEntry>& entries, const QString& today);

private:
    std::optional<QString> m_today; // the day the counts are for; none while they are stale
    QHash<QString, qint64> m_counts;
};

} // namespace quillmoor
