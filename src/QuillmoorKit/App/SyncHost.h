#pragma once

#include "App/SyncStatus.h"
#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Core/Outbox.h"
#include "Net/TimeEntryDTO.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quillmoor {

// How the sync engine sees the app model: it reads and replaces the queue of operations, looks
// entries up and reports every server result and its own status. Everything runs on the main
// thread, between the engine's suspensions. The engine holds its host weakly (SyncEngine::setHost),
// so a host is also a QObject.
//
// What a host must keep to, for nothing to be lost or sent twice:
// - The queue returned is the current one, and a queue set replaces it and is saved: at once, or at
//   the end of the event loop's turn, but always before the engine's next request (flushSave).
// - An operation in flight stays in the queue, unchanged, until the engine removes it; only
//   emptying the whole queue (signing out) may take it away, and the engine then ignores whatever
//   its request brings back (the server keeps what it made).
// - Discarding an entry always goes through Outbox::enqueue with a `delete`, also while the entry
//   still has a temporary id: the rule keeps the entry's operation in flight and queues the delete
//   behind it. When that create succeeds the engine rewrites the delete to the server's id and
//   sends it, so the server does not keep an entry the user threw away; when the create is refused
//   or the entry never reached the server, the delete of a temporary id is dropped without a request.
// - A new temporary id comes from SyncEngine::nextTempId, so no entry takes the id of a create
//   whose answer may still come.
class SyncHost {
public:
    virtual ~SyncHost() = default;

    virtual QList<Op> queue() const = 0;
    virtual void setQueue(QList<Op> queue) = 0;

    // One pure queue rule applied to the current queue, the result written back: every change the
    // engine makes goes through here. The default reads, applies and sets; a host that owns its list
    // may hand the list itself through the rule, sparing a copy of the whole queue per change.
    using QueueRule = std::function<QList<Op>(QList<Op>)>;
    virtual void changeQueue(const QueueRule& rule) { setQueue(rule(queue())); }

    // Marks the operation as on its way or back. Loading clears the flag, so a host may leave this
    // change alone unsaved until the next save carries it: what a request sends is saved by the
    // engine itself before it goes out (Outbox::markSent).
    virtual void markInflight(const QString& opId, bool inflight)
    {
        changeQueue([&](QList<Op> ops) { return Outbox::setInflight(std::move(ops), opId, inflight); });
    }

    // Writes now whatever the host changed and has not saved yet. The engine calls it before every
    // write it sends, so the server never holds a change that the state file lacks. A host that saves
    // every change at once has nothing to do.
    virtual void flushSave() { }

    virtual std::optional<LocalEntry> entry(qint64 id) const = 0;
    // The user whose queue this is, once the service has named it; a create whose answer never
    // came is looked for among that user's entries.
    virtual std::optional<qint64> userId() const = 0;
    // The server created the entry known here by `tempId`; the queue already refers to server.id.
    virtual void entryCreated(qint64 tempId, const TimeEntryDTO& server) = 0;
    // The server's copy after an update, restart or stop; the operation sent is still queued.
    virtual void entryFromServer(const TimeEntryDTO& record) = 0;
    // The server no longer has the entry (deleted now, or already gone).
    virtual void entryDeleted(qint64 id) = 0;
    // The server refused the operation for good; `message` is its reason in its own words. With
    // `serverCopy`, the engine read the entry back after the refusal (a stop or restart the server
    // would not make, a delete it would not take): the change did not happen, and the copy is the
    // entry as the server keeps it.
    virtual void rejected(const Op& op, const QString& message, const std::optional<TimeEntryDTO>& serverCopy) = 0;
    virtual void syncStatusChanged(SyncStatus status) = 0;

    // Whether the queue may go out under the current sign-in. A host says no while it does not
    // know yet that the signed-in user is the one the queue belongs to, and wakes the engine once
    // it does.
    virtual bool maySend() const { return true; }

protected:
    SyncHost() = default;
    SyncHost(const SyncHost&) = default;
    SyncHost& operator=(const SyncHost&) = default;
};

} // namespace quillmoor
