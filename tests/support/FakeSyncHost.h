#pragma once

#include "App/SyncHost.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <ostream>
#include <utility>

namespace quillmoor {

inline void PrintTo(SyncStatus status, std::ostream* out)
{
    constexpr const char* names[] = { "Idle", "Syncing", "Offline", "SignedOut" };
    *out << names[int(status)];
}

} // namespace quillmoor

namespace quillmoor::test {

// A sync host in memory that keeps its side of the contract the way the app model does and
// records every report. Queue changes take the default way: read, apply the rule, set.
class FakeSyncHost : public QObject, public SyncHost {
public:
    QList<Op> ops;
    QList<LocalEntry> entries;
    std::optional<qint64> user = 1; // the user the service named
    bool mayGo = true; // what maySend() answers

    QList<std::pair<qint64, TimeEntryDTO>> created; // temporary id, server record
    QList<TimeEntryDTO> fromServer;
    QList<qint64> deleted;
    struct Rejection {
        Op op;
        QString message;
        std::optional<TimeEntryDTO> serverCopy;
    };
    QList<Rejection> rejections;
    QList<SyncStatus> statuses;
    int queueWrites = 0;

    QList<Op> queue() const override { return ops; }
    void setQueue(QList<Op> queue) override;
    std::optional<LocalEntry> entry(qint64 id) const override;
    std::optional<qint64> userId() const override { return user; }
    void entryCreated(qint64 tempId, const TimeEntryDTO& server) override;
    void entryFromServer(const TimeEntryDTO& record) override;
    void entryDeleted(qint64 id) override;
    void rejected(const Op& op, const QString& message, const std::optional<TimeEntryDTO>& serverCopy) override;
    void syncStatusChanged(SyncStatus status) override;
    bool maySend() const override { return mayGo; }

    // Queues `action` for the entry through the outbox rules, due at `now`.
    void enqueue(qint64 entryId, OpAction action, const QDateTime& now);
    // The user throws the entry away: it leaves the list and a delete is queued, whatever its id.
    void discard(qint64 entryId, const QDateTime& now);
    // Sign-out: everything is forgotten, operations in flight included.
    void signOut();

    const Op* op(const QString& id) const;
    // The entry with this key.
    const LocalEntry* byKey(const QString& key) const;
};

} // namespace quillmoor::test
