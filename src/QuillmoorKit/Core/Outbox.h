#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"

#include <QDateTime>
#include <QList>

#include <initializer_list>
#include <optional>

// The pure rules of the queue of changes waiting for the server. Each takes the queue and
// returns a new one; none keeps state, reads a clock or draws a random number.
namespace quillmoor::Outbox {

// Adds a new operation, merging it with what is already waiting for the same entry. Nothing merges
// into an operation that may have reached the service as it went out (in flight, or unanswered),
// and a delete of its entry goes out after it.
QList<Op> enqueue(QList<Op> queue, Op op);

struct Ready {
    std::optional<Op> op; // the operation to send now
    std::optional<QDateTime> wakeAt; // earliest due time of the backing-off operations met before it
};

// Failed attempts after which a start of an entry stopped since no longer holds back the start of
// the timer that runs.
constexpr qint64 startHoldAttempts = 3;

// The first due operation whose entry has nothing earlier in flight or backing off. The start of
// the timer that runs here (a running create or a restart not followed by a stop or delete of its
// entry) also waits while a start of another entry, stopped since, is queued and has failed fewer
// than startHoldAttempts times.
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

// The operation's attempt goes out now, with `entry` the values a create sends: until an answer
// comes, the service may hold it. The time of an earlier attempt still unanswered is kept.
QList<Op> markSent(QList<Op> queue, const QString& id, const QDateTime& now, std::optional<SentEntry> entry);
// An answer came, or the attempt never left: the service holds nothing of it that is not known.
QList<Op> markAnswered(QList<Op> queue, const QString& id);

// Drops every operation with that id.
QList<Op> remove(QList<Op> queue, const QString& id);

// Whom a change belongs to once the service has named the user of the sign-in `named` (absent:
// no sign-in waits to be named). An entry belongs to the sign-in whose user was not yet known when
// its create was queued (the create's Op::signIn); any other entry is the saved profile's. Every
// operation follows its entry, so an edit of the profile's entry stays the profile's whoever made
// it.
enum class Owner {
    Profile, // the saved profile's user
    Named, // the user just named
    Unknown, // an earlier sign-in's, whose user the service never named
};

// The operations of `queue` that belong to one of `owners`, in queue order. Those of the profile and
// of the named user lose their mark: they are a known user's now.
QList<Op> ownedBy(const QList<Op>& queue, const std::optional<QString>& named, std::initializer_list<Owner> owners);

// Whether every change of the queue may go out under the sign-in `current`: no entry was made under
// another sign-in whose user is unknown.
bool belongsTo(const QList<Op>& queue, const std::optional<QString>& current);

} // namespace quillmoor::Outbox
