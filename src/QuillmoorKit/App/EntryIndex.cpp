#include "App/EntryIndex.h"

#include <limits>

namespace quillmoor {

EntryIndex::Item EntryIndex::itemOf(const LocalEntry& entry, qsizetype position)
{
    const qint64 created
        = entry.createdAt.isValid() ? entry.createdAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    return { created, entry.projectId, entry.taskId, position, entry.isRunning() };
}

const EntryIndex::Days& EntryIndex::of(const QList<LocalEntry>& entries, const QString& today)
{
    if (m_day == today)
        return m_days;
    m_days.today.clear();
    m_days.earlier.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const LocalEntry& entry = entries[i];
        // Day strings sort as text.
        const int day = entry.spentDate.compare(today);
        if (day == 0)
            m_days.today.push_back(itemOf(entry, i));
        else if (day < 0 && !entry.isRunning())
            m_days.earlier.push_back(itemOf(entry, i));
    }
    m_day = today;
    return m_days;
}

} // namespace quillmoor
