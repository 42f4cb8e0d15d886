/*
 * Implements the fake sync host by appending each report to its own list while keeping the
 * in-memory entries and queue in step the way the app model would. Queue changes go through
 * Outbox::enqueue on the current list and are stored back whole; only setQueue counts writes, so
 * queueWrites shows how often the code under test replaced the queue.
 */
#include "FakeSyncHost.h"

#include "Core/Outbox.h"

namespace quillmoor::test {

void FakeSyncHost::setQueue(QList<Op> queue)
{
    ops = std::move(queue);
    ++queueWrites;
}

std::optional<LocalEntry> FakeSyncHost::entry(qint64 id) const
{
    for (const LocalEntry& entry : entries) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

void FakeSyncHost::entryCreated(qint64 tempId, const TimeEntryDTO& server)
{
    created.append({ tempId, server });
    // Only an entry still holding the temporary id takes the server id and lock flag; when none
    // does, for example after discard(), the creation is only recorded.
    for (LocalEntry& entry : entries) {
        if (entry.id == tempId) {
            entry.id = server.id;
            entry.isLocked = server.isLocked;
            return;
        }
    }
}

void FakeSyncHost::entryFromServer(const TimeEntryDTO& record)
{
    fromServer.append(record);
}

void FakeSyncHost::entryDeleted(qint64 id)
{
    deleted.append(id);
    entries.removeIf([id](const LocalEntry& entry) { return entry.id == id; });
}

void FakeSyncHost::rejected(const Op& op, const QString& message, const std::optional<TimeEntryDTO>& serverCopy)
{
    rejections.append({ op, message, serverCopy });
}

void FakeSyncHost::syncStatusChanged(SyncStatus status)
{
    statuses.append(status);
}

void FakeSyncHost::enqueue(qint64 entryId, OpAction action, const QDateTime& now)
{
    // Assigns ops directly instead of calling setQueue, so a test's own queueing never adds to
    // queueWrites.
    ops = Outbox::enqueue(ops, Op::make(entryId, std::move(action), now));
}

void FakeSyncHost::discard(qint64 entryId, const QDateTime& now)
{
    entries.removeIf([entryId](const LocalEntry& entry) { return entry.id == entryId; });
    // The entry leaves the list before the delete is queued; the outbox rules decide what the
    // delete does to earlier operations for the same id.
    enqueue(entryId, OpAction::remove(), now);
}

void FakeSyncHost::signOut()
{
    ops.clear();
    entries.clear();
}

const Op* FakeSyncHost::op(const QString& id) const
{
    // The pointer points into ops and holds only until ops is next changed.
    for (const Op& queued : ops) {
        if (queued.id == id)
            return &queued;
    }
    return nullptr;
}

const LocalEntry* FakeSyncHost::byKey(const QString& key) const
{
    for (const LocalEntry& entry : entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

} // namespace quillmoor::test
