#include "Core/Outbox.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmoor::Outbox {

namespace {

void replace(QList<Op>& queue, const Op& op)
{
    for (Op& queued : queue) {
        if (queued.id == op.id)
            queued = op;
    }
}

// Whether the service may hold the operation as it went out: it is on its way, or its answer never
// came. Nothing is merged into it then, and a delete of its entry goes out after it.
bool mayHaveReachedService(const Op& op)
{
    return op.inflight || op.isUnanswered();
}

// The index of the last operation of the entry that may still change, or -1.
qsizetype lastPending(const QList<Op>& queue, qint64 entryId)
{
    for (qsizetype i = queue.size() - 1; i >= 0; --i) {
        if (queue[i].entryId == entryId && !mayHaveReachedService(queue[i]))
            return i;
    }
    return -1;
}

QList<EntryField> mergedFields(const QList<EntryField>& old, const QList<EntryField>& added)
{
    QList<EntryField> fields = old;
    for (const EntryField field : added) {
        // Each new field is tested against the old list only, so duplicates within the new list stay.
        if (!old.contains(field))
            fields.append(field);
    }
    return fields;
}

// Flips the running flag of a pending create that `op` can absorb; false when there is none.
bool absorbIntoCreate(QList<Op>& queue, qint64 entryId, bool runningBefore, bool runningAfter)
{
    const qsizetype last = lastPending(queue, entryId);
    if (last < 0)
        return false;
    const auto* create = queue[last].action.as<OpAction::Create>();
    if (!create || create->running != runningBefore)
        return false;
    Op merged = queue[last];
    merged.action = OpAction::create(create->key, runningAfter);
    replace(queue, merged);
    return true;
}

// The position of the operation with this id, or -1. Ids are unique, so the search stops at the
// first match: the sync engine addresses the operation at the front of a long queue many times over.
// A const search, so that nothing is copied when nothing is found.
qsizetype indexOf(const QList<Op>& queue, const QString& id)
{
    const auto it = std::find_if(queue.cbegin(), queue.cend(), [&id](const Op& op) { return op.id == id; });
    return it == queue.cend() ? -1 : qsizetype(it - queue.cbegin());
}

// A wait far beyond any real retry-after (or not a number at all) must not overflow the clock.
qint64 waitInMilliseconds(double wait, double fallback)
{
    constexpr double longest = 1e15; // about 31,000 years
    const double milliseconds = std::isnan(wait) ? fallback * 1000.0 : wait * 1000.0;
    return qint64(std::llround(std::clamp(milliseconds, 0.0, longest)));
}

} // namespace

QList<Op> enqueue(QList<Op> queue, Op op)
{
    if (const auto* create = op.action.as<OpAction::Create>()) {
        const bool duplicate = std::any_of(queue.cbegin(), queue.cend(), [&](const Op& queued) {
            const auto* other = queued.action.as<OpAction::Create>();
            return other && other->key == create->key;
        });
        if (!duplicate)
            queue.append(std::move(op));
        return queue;
    }

    if (const auto* update = op.action.as<OpAction::Update>()) {
        const qsizetype last = lastPending(queue, op.entryId);
        if (last >= 0 && queue[last].action.is<OpAction::Create>())
            return queue; // the create sends the entry's current values anyway
        if (last >= 0) {
            if (const auto* old = queue[last].action.as<OpAction::Update>()) {
                Op merged = queue[last];
                merged.action = OpAction::update(mergedFields(old->fields, update->fields));
                replace(queue, merged);
                return queue;
            }
        }
        queue.append(std::move(op));
        return queue;
    }

    if (op.action.is<OpAction::Delete>()) {
        bool pendingCreate = false;
        bool mayExist = false;
        QList<Op> rest;
        rest.reserve(queue.size() + 1);
        for (Op& queued : queue) {
            if (queued.entryId != op.entryId) {
                rest.append(std::move(queued));
            } else if (mayHaveReachedService(queued)) {
                mayExist = true;
                rest.append(std::move(queued));
            } else if (queued.action.is<OpAction::Create>()) {
                pendingCreate = true;
            }
        }
        // The server never saw the entry and nothing for it may have reached it: nothing to send.
        if (!(pendingCreate && !mayExist))
            rest.append(std::move(op));
        return rest;
    }

    if (op.action.is<OpAction::Restart>()) {
        if (!absorbIntoCreate(queue, op.entryId, false, true))
            queue.append(std::move(op));
        return queue;
    }

    if (!absorbIntoCreate(queue, op.entryId, true, false))
        queue.append(std::move(op));
    return queue;
}

Ready nextReady(const QList<Op>& queue, const QDateTime& now)
{
    // The service runs one timer per user and stops the others when one starts. So the start of
    // the timer that runs here goes last: a start of an entry stopped since (its stop or delete
    // waits behind it) would otherwise reach the service after it and stop it there.
    const auto startsTimer = [](const OpAction& action) {
        const OpAction::Create* create = action.as<OpAction::Create>();
        return (create && create->running) || action.is<OpAction::Restart>();
    };
    // Which starts have a stop or delete of their entry after them. One that has failed again and
    // again holds the running timer's start back no longer: the user's current timer must reach
    // the service even while an older start cannot.
    QList<bool> stoppedLater(queue.size(), false);
    bool anyStoppedLater = false;
    QSet<qint64> endedAfter;
    for (qsizetype i = queue.size() - 1; i >= 0; --i) {
        const Op& op = queue[i];
        if (op.action.is<OpAction::Stop>() || op.action.is<OpAction::Delete>()) {
            endedAfter.insert(op.entryId);
        } else if (startsTimer(op.action) && endedAfter.contains(op.entryId)) {
            stoppedLater[i] = true;
            anyStoppedLater = anyStoppedLater || op.attempts < startHoldAttempts;
        }
    }
    QSet<qint64> blocked;
    std::optional<QDateTime> wake;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const Op& op = queue[i];
        if (blocked.contains(op.entryId))
            continue;
        const bool lastStart = startsTimer(op.action) && !stoppedLater[i];
        if (op.inflight || (lastStart && anyStoppedLater)) {
            blocked.insert(op.entryId);
            continue;
        }
        if (op.notBefore <= now)
            return { op, wake };
        blocked.insert(op.entryId);
        if (!wake || op.notBefore < *wake)
            wake = op.notBefore;
    }
    return { std::nullopt, wake };
}

QList<Op> retryLater(QList<Op> queue, const QString& id, const QDateTime& now, double random, double minDelay)
{
    for (Op& op : queue) {
        if (op.id != id)
            continue;
        op.inflight = false;
        if (op.attempts < std::numeric_limits<qint64>::max())
            ++op.attempts;
        const double base = std::min(std::pow(2.0, double(std::max<qint64>(op.attempts, 1) - 1)), 60.0);
        const double delay = base * (0.75 + 0.5 * random);
        const double wait = minDelay <= delay ? delay : minDelay;
        op.notBefore = now.addMSecs(waitInMilliseconds(wait, delay));
    }
    return queue;
}

QList<Op> releaseBackoff(QList<Op> queue, const QDateTime& now)
{
    for (Op& op : queue) {
        if (op.attempts > 0 && op.notBefore > now)
            op.notBefore = now;
    }
    return queue;
}

QList<Op> remap(QList<Op> queue, qint64 tempId, qint64 realId)
{
    for (Op& op : queue) {
        if (op.entryId == tempId)
            op.entryId = realId;
    }
    return queue;
}

qint64 nextTempId(const QList<LocalEntry>& entries, const QList<Op>& queue, std::optional<qint64> sending)
{
    qint64 lowest = 0;
    for (const LocalEntry& entry : entries)
        lowest = std::min(lowest, entry.id);
    for (const Op& op : queue)
        lowest = std::min(lowest, op.entryId);
    if (sending)
        lowest = std::min(lowest, *sending);
    return lowest - 1;
}

QList<Op> markSent(QList<Op> queue, const QString& id, const QDateTime& now, std::optional<SentEntry> entry)
{
    if (const qsizetype i = indexOf(queue, id); i >= 0) {
        Op& op = queue[i];
        // An attempt that was answered made nothing: the window opens with the first one that may have.
        op.sent = OpSent { op.isUnanswered() ? op.sent->firstAt : now, true, std::move(entry), now };
    }
    return queue;
}

QList<Op> markAnswered(QList<Op> queue, const QString& id)
{
    if (const qsizetype i = indexOf(queue, id); i >= 0 && queue[i].sent)
        queue[i].sent->unanswered = false;
    return queue;
}

QList<Op> setInflight(QList<Op> queue, const QString& id, bool inflight)
{
    if (const qsizetype i = indexOf(queue, id); i >= 0)
        queue[i].inflight = inflight;
    return queue;
}

QList<Op> remove(QList<Op> queue, const QString& id)
{
    // Every copy goes: a saved queue edited by hand, or one an older build wrote, may repeat an id,
    // and a copy left behind would be sent once more.
    queue.removeIf([&id](const Op& op) { return op.id == id; });
    return queue;
}

QList<Op> ownedBy(const QList<Op>& queue, const std::optional<QString>& named, std::initializer_list<Owner> owners)
{
    QHash<qint64, QString> madeUnder;
    for (const Op& op : queue) {
        if (op.signIn && op.action.is<OpAction::Create>())
            madeUnder.insert(op.entryId, *op.signIn);
    }
    QList<Op> owned;
    for (const Op& op : queue) {
        const auto made = madeUnder.constFind(op.entryId);
        const Owner owner = made == madeUnder.cend() ? Owner::Profile : *made == named ? Owner::Named : Owner::Unknown;
        if (std::find(owners.begin(), owners.end(), owner) == owners.end())
            continue;
        owned.append(op);
        if (owner != Owner::Unknown)
            owned.last().signIn.reset();
    }
    return owned;
}

bool belongsTo(const QList<Op>& queue, const std::optional<QString>& current)
{
    return std::all_of(queue.cbegin(), queue.cend(),
        [&](const Op& op) { return !op.signIn || !op.action.is<OpAction::Create>() || op.signIn == current; });
}

} // namespace quillmoor::Outbox
