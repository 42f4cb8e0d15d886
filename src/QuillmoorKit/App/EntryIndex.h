#pragma once

#include "Core/LocalEntry.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace quillmoor {

// The model's entries sorted by day for the lists the views show: today's entries and the stopped
// entries of earlier days, found in one pass over the list and kept until the entries or the day
// change. Each holds what choosing among them needs (its creation time and pair), so that the
// newest few are picked without copying or sorting the whole list. Beside them, the place of the
// first running entry, which every change asks for and which a change in place moves rather than
// loses. The owner of the entries tells it of every change, as it tells the usage table.
class EntryIndex {
public:
    // One entry of the list, by its position in it.
    struct Item {
        qint64 created = 0; // createdAt in milliseconds since the epoch; the least for an invalid time
        qint64 projectId = 0;
        qint64 taskId = 0;
        qsizetype position = 0;
        bool running = false;

        // Created later, or at the same time and earlier in the list: the order of a stable sort
        // by creation time, newest first.
        bool comesBefore(const Item& other) const
        {
            return created != other.created ? created > other.created : position < other.position;
        }
        bool samePair(const Item& other) const { return projectId == other.projectId && taskId == other.taskId; }
    };

    struct Days {
        std::vector<Item> today; // today's entries, the running ones too, in list order
        std::vector<Item> earlier; // stopped entries of days before today, in list order
    };

    // The entries changed: the index is stale.
    void entriesChanged()
    {
        m_day.reset();
        m_runningKnown = false;
    }
    // `put` entries at `at` took the place of `drop` others; `entries` is the list after it.
    void spliced(const QList<LocalEntry>& entries, qsizetype at, qsizetype drop, qsizetype put);

    // The position of the first running entry of `entries`, as of the last change told, or -1.
    qsizetype runningAt(const QList<LocalEntry>& entries);

    // The index of `entries` for `today`, which must be the entries as of the last entriesChanged().
    const Days& of(const QList<LocalEntry>& entries, const QString& today);

    static Item itemOf(const LocalEntry& entry, qsizetype position);

private:
    std::optional<QString> m_day; // the day the index is for; none while it is stale
    Days m_days;
    bool m_runningKnown = false;
    qsizetype m_runningAt = -1;
};

} // namespace quillmoor
