#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"

#include <QDateTime>
#include <QList>

#include <optional>

// The pure rules of the queue of changes waiting for the server. Each takes the queue and
// returns a new one; none keeps state, reads a clock or draws a random number.
namespace quillmoor::Outbox {

// Adds a new operation, merging it with what is already waiting for the same entry.
QList<Op> enqueue(QList<Op> queue, Op op);

struct Ready {
    std::optional<Op> op; // the operation to send now
    std::optional<QDateTime> wakeAt; // earliest due time of the backing-off operations met before it
};

// The first due operation whose entry has nothing earlier in flight or backing off. The start of
// the timer that runs here (a running create or a restart not followed by a stop or delete of its
// entry) also waits while a start of another entry, stopped since, is queued.
Ready nextReady(const QList<Op>& queue, const QDateTime& now);

// Backs the operation off: attempts + 1, due after 2^(attempts-1) s (at most 60 s) scaled by
// 0.75 + 0.5 × random, or after minDelay seconds when that is longer.
QList<Op> retryLater(QList<Op> queue, const QString& id, const QDateTime& now, double random, double minDelay);

// Makes every operation that failed before and still backs off due now.
QList<Op> releaseBackoff(QList<Op> queue, const QDateTime& now);

// Replaces a temporary entry id by the server's id.
QList<Op> remap(QList<Op> queue, qint64 tempId, qint64 realId);

// The temporary id of a new entry made here: one below every id of the entries, of the queued
// operations and of the entry whose create is on its way (`sending`), and -1 when none is negative.
// A create the user discarded while it was on its way is in neither list, yet its answer will still
// name its id, so no new entry may take it.
qint64 nextTempId(const QList<LocalEntry>& entries, const QList<Op>& queue, std::optional<qint64> sending);

QList<Op> setInflight(QList<Op> queue, const QString& id, bool inflight);

// Drops every operation with that id.
QList<Op> remove(QList<Op> queue, const QString& id);

} // namespace quillmoor::Outbox
