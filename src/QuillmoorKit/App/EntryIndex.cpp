/*
 * Keeps the day lists and the running entry's position cached against the model's entries. of()
 * rebuilds both day lists in one pass only when asked for a day other than the cached one, and
 * every change clears that day. spliced() shifts a known running position where it can, otherwise
 * marks it unknown so runningAt() searches again.
 */
#include "App/EntryIndex.h"

#include <algorithm>
#include <limits>

namespace quillmoor {

EntryIndex::Item EntryIndex::itemOf(const LocalEntry& entry, qsizetype position)
{
    // An invalid createdAt takes the least value, so comesBefore() puts it after every valid time.
    const qint64 created
        = entry.createdAt.isValid() ? entry.createdAt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    return { created, entry.projectId, entry.taskId, position, entry.isRunning() };
}

void EntryIndex::spliced(const QList<LocalEntry>& entries, qsizetype at, qsizetype drop, qsizetype put)
{
    m_day.reset();
    if (!m_runningKnown)
        return;
    // A running entry before the change stays the first.
    if (m_runningAt >= 0 && m_runningAt < at)
        return;
    for (qsizetype i = at; i < at + put; ++i) {
        if (entries[i].isRunning()) {
            m_runningAt = i;
            return;
        }
    }
    // For example, at 2, drop 1, put 3, running at 5: none of the new entries 2..4 runs, and 5 ≥
    // 3, so it moves to 7.
    if (m_runningAt >= at + drop)
        m_runningAt += put - drop;
    else if (m_runningAt >= at) // it went or stopped: the next read looks again
        m_runningKnown = false;
}

qsizetype EntryIndex::runningAt(const QList<LocalEntry>& entries)
{
    if (!m_runningKnown) {
        const auto found
            = std::find_if(entries.cbegin(), entries.cend(), [](const LocalEntry& entry) { return entry.isRunning(); });
        m_runningAt = found == entries.cend() ? -1 : found - entries.cbegin();
        m_runningKnown = true;
    }
    return m_runningAt;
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
        // Entries of later days go into neither list.
        if (day == 0)
            m_days.today.push_back(itemOf(entry, i));
        else if (day < 0 && !entry.isRunning())
            m_days.earlier.push_back(itemOf(entry, i));
    }
    m_day = today;
    return m_days;
}

} // namespace quillmoor
