/*
 * Recounts usage through QuickAddParser::usage only when the cached counts are stale.
 */
#include "Core/UsageTable.h"

#include "Core/QuickAddParser.h"

namespace quillmoor {

const QHash<QString, qint64>& UsageTable::counts(const QList<LocalEntry>& entries, const QString& today)
{
    // A reset m_today compares unequal to any day, forcing a recount.
    if (m_today != today) {
        m_counts = QuickAddParser::usage(entries, today);
        m_today = today;
    }
    return m_counts;
}

} // namespace quillmoor
