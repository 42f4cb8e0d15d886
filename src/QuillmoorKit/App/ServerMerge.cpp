/*
 * Turns the service's time entries into local entries and merges them into the model's list
 * without overwriting what the queue still refers to. withRunning folds the running-entries answer
 * into the listed page. holdBack sets aside entries an undecided sent create may have made;
 * release and admit let them in once those creates settle. mergeServer then replaces, keeps or
 * drops local entries within the date window. Protection gathers the entry ids of queued
 * operations, with the deletes among them, for mayOverwrite and mergeServer.
 */
#include "App/ServerMerge.h"

#include "App/LostAnswers.h"
#include "Core/TimerMath.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quillmoor::ServerMerge {

namespace {

// Hours as whole seconds, halves away from zero. Far beyond any real entry the value is held at a
// bound, so an absurd answer cannot overflow.
qint64 wholeSeconds(double hours)
{
    constexpr double bound = 1e15;
    const double seconds = hours * 3600.0;
    if (std::isnan(seconds))
        return 0;
    // For example 2.5 hours gives 9000 and 0.5 s rounds to 1; infinities are clamped to the bound,
    // and NaN gives 0.
    return std::llround(std::clamp(seconds, -bound, bound));
}

} // namespace

LocalEntry localEntry(const TimeEntryDTO& server, const std::optional<LocalEntry>& previous)
{
    LocalEntry entry;
    // A known entry keeps its local key across refreshes; only new ones get the key made from the
    // server id.
    entry.key = previous ? previous->key : LocalEntry::serverKey(server.id);
    entry.id = server.id;
    entry.spentDate = server.spentDate;
    entry.projectId = server.project.id;
    entry.projectName = server.project.name;
    entry.clientId = server.client.id;
    entry.clientName = server.client.name;
    entry.taskId = server.task.id;
    entry.taskName = server.task.name;
    entry.notes = server.notes.value_or(QString());
    entry.runningSince = TimerMath::reconcile(previous ? previous->runningSince : std::nullopt, server.runningSince());
    // For a running entry, seconds hold only the time before the current timer; a stopped entry's
    // hours are its whole time.
    if (entry.runningSince) {
        entry.seconds = wholeSeconds(server.hoursWithoutTimer.value_or(0));
        // The local segment start wins when there is one.
        entry.segmentStart = previous && previous->segmentStart ? previous->segmentStart : server.timerStartedAt;
    } else {
        entry.seconds = wholeSeconds(server.hours);
    }
    entry.isLocked = server.isLocked;
    if (server.createdAt)
        entry.createdAt = *server.createdAt;
    else if (previous)
        entry.createdAt = previous->createdAt;
    else
        entry.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return entry;
}

QList<TimeEntryDTO> withRunning(QList<TimeEntryDTO> listed, const QList<TimeEntryDTO>& running)
{
    QHash<qint64, qsizetype> runningIndex;
    for (qsizetype i = 0; i < running.size(); ++i)
        runningIndex.insert(running[i].id, i);
    QSet<qint64> ids;
    for (TimeEntryDTO& entry : listed) {
        ids.insert(entry.id);
        if (const auto found = runningIndex.constFind(entry.id); found != runningIndex.cend()) {
            // The running answer is fresher for its entries. A listed entry marked running but
            // missing from it is treated as stopped, with its timer fields cleared.
            entry = running[*found];
        } else if (entry.isRunning) {
            entry.isRunning = false;
            entry.hoursWithoutTimer.reset();
            entry.timerStartedAt.reset();
        }
    }
    // Running entries the list lacks, such as ones outside the listed days, are appended once
    // each.
    for (const TimeEntryDTO& entry : running) {
        if (!ids.contains(entry.id))
            listed.append(entry);
    }
    return listed;
}

HeldBack holdBack(QList<TimeEntryDTO> server, const QList<LocalEntry>& local, const QList<Op>& queue, bool clockKnown)
{
    QList<const Op*> undecided;
    for (const Op& op : queue) {
        // Only creates that went out (sent is set) and are still in flight or unanswered can
        // explain an unknown entry.
        if (op.action.is<OpAction::Create>() && (op.inflight || op.isUnanswered()) && op.sent)
            undecided.append(&op);
    }
    HeldBack out;
    if (undecided.isEmpty()) {
        out.shown = std::move(server);
        return out;
    }
    // Entries known here, and those a queued change refers to (a discarded one whose delete waits
    // among them): no create's work.
    QSet<qint64> known;
    for (const LocalEntry& entry : local)
        known.insert(entry.id);
    for (const Op& op : queue)
        known.insert(op.entryId);
    for (TimeEntryDTO& entry : server) {
        QStringList creates;
        // An entry known locally or named by a queued change is never held.
        if (!known.contains(entry.id)) {
            for (const Op* op : std::as_const(undecided)) {
                // An entry that several creates might have made records all their ids.
                if (LostAnswers::mayBeMadeBy(entry, *op->sent, clockKnown))
                    creates.append(op->id);
            }
        }
        if (creates.isEmpty())
            out.shown.append(std::move(entry));
        else
            out.held.append(HeldEntry { std::move(entry), creates });
    }
    return out;
}

Released release(QList<HeldEntry> held, const QList<Op>& queue)
{
    QSet<QString> undecided;
    for (const Op& op : queue) {
        // Unlike holdBack, sent is not required here; a create leaves this set once it is answered
        // or gone from the queue.
        if (op.action.is<OpAction::Create>() && (op.inflight || op.isUnanswered()))
            undecided.insert(op.id);
    }
    Released out;
    for (HeldEntry& entry : held) {
        entry.creates.removeIf([&](const QString& id) { return !undecided.contains(id); });
        // An entry is released only when every create that could have made it is decided.
        if (entry.creates.isEmpty())
            out.released.append(std::move(entry.entry));
        else
            out.held.append(std::move(entry));
    }
    return out;
}

QList<LocalEntry> admit(QList<LocalEntry> local, const QList<TimeEntryDTO>& released, const QList<Op>& queue)
{
    QSet<qint64> known;
    for (const LocalEntry& entry : std::as_const(local))
        known.insert(entry.id);
    for (const Op& op : queue)
        known.insert(op.entryId);
    bool added = false;
    for (const TimeEntryDTO& entry : released) {
        // Ids already known, or repeated within the released list, are skipped.
        if (known.contains(entry.id))
            continue;
        known.insert(entry.id);
        local.append(localEntry(entry, std::nullopt));
        added = true;
    }
    // Sorting happens only when something was added; the stable sort keeps the order of equal
    // creation times.
    if (added)
        std::stable_sort(local.begin(), local.end(),
            [](const LocalEntry& a, const LocalEntry& b) { return a.createdAt > b.createdAt; });
    return local;
}

QList<LocalEntry> othersStopped(QList<LocalEntry> local, qint64 running, const QList<Op>& queue, const QDateTime& now)
{
    for (LocalEntry& entry : local) {
        const bool queued
            = std::any_of(queue.cbegin(), queue.cend(), [&](const Op& op) { return op.entryId == entry.id; });
        // Skipped are the running id, ids of zero or below, stopped entries and entries with
        // queued changes. Each other running entry is stopped with its elapsed time folded in: 600
        // s running for 5 minutes becomes 900 s.
        if (entry.id == running || entry.id <= 0 || !entry.isRunning() || queued)
            continue;
        entry.seconds = TimerMath::elapsed(entry.seconds, entry.runningSince, now);
        entry.runningSince.reset();
        entry.segmentStart.reset();
    }
    return local;
}

Protection Protection::of(const QList<Op>& queue)
{
    Protection protection;
    protection.cover(queue);
    return protection;
}

void Protection::cover(const QList<Op>& queue)
{
    for (const Op& op : queue) {
        // Every queued change protects its entry; deletes are also recorded so a deleted entry is
        // not brought back.
        ids.insert(op.entryId);
        if (op.action.is<OpAction::Delete>())
            deleted.insert(op.entryId);
    }
}

bool mayOverwrite(const LocalEntry& local, const Protection& protection)
{
    // Only ids are consulted; a queued delete also adds its id there.
    return !protection.ids.contains(local.id);
}

QList<LocalEntry> mergeServer(const QList<LocalEntry>& local, const QList<TimeEntryDTO>& server,
    const Protection& protection, const QString& from, const QString& to, bool absenceIsEvidence)
{
    // When several local entries share an id, the first one is the previous entry.
    QHash<qint64, qsizetype> previousById;
    for (qsizetype i = 0; i < local.size(); ++i) {
        if (!previousById.contains(local[i].id))
            previousById.insert(local[i].id, i);
    }
    QSet<qint64> serverIds;
    for (const TimeEntryDTO& entry : server)
        serverIds.insert(entry.id);

    // A local entry missing from the answer stays when its id is negative, it is protected, its
    // day is outside from..to, or absence is not evidence. For example, an unprotected id 7 inside
    // the window is dropped as deleted on the service.
    const auto stays = [&](const LocalEntry& entry) {
        return !serverIds.contains(entry.id)
            && (entry.id < 0 || !mayOverwrite(entry, protection) || entry.spentDate < from || entry.spentDate > to
                || !absenceIsEvidence);
    };
    QList<LocalEntry> merged;
    // Room for what stays and what the server sent, not for both copies of each entry it sent again:
    // the model keeps this list, its spare room included.
    merged.reserve(std::count_if(local.cbegin(), local.cend(), stays) + server.size());
    for (const LocalEntry& entry : local) {
        if (stays(entry))
            merged.append(entry);
    }
    QSet<qint64> taken;
    const qsizetype staying = merged.size();
    for (const TimeEntryDTO& entry : server) {
        // When the server lists an id twice, only its first copy counts.
        if (taken.contains(entry.id))
            continue;
        taken.insert(entry.id);
        const auto found = previousById.constFind(entry.id);
        if (found == previousById.cend()) {
            // A new entry whose delete is queued is left out.
            if (!protection.deleted.contains(entry.id))
                merged.append(localEntry(entry, std::nullopt));
            continue;
        }
        const LocalEntry& previous = local[*found];
        // Protected entries keep their local values in the server's position.
        merged.append(mayOverwrite(previous, protection) ? localEntry(entry, previous) : previous);
    }
    // Newest first. What stays keeps the local order, and the server's list is ordered the same way
    // when it lists newest first: two ordered runs then merge in one pass, exactly as a stable sort
    // would order them, rather than a large account sorted again on the event loop's thread.
    const auto newer = [](const LocalEntry& a, const LocalEntry& b) { return a.createdAt > b.createdAt; };
    const auto fromServer = merged.begin() + staying;
    // Either run out of order falls back to a full stable sort.
    if (std::is_sorted(merged.begin(), fromServer, newer) && std::is_sorted(fromServer, merged.end(), newer))
        std::inplace_merge(merged.begin(), fromServer, merged.end(), newer);
    else
        std::stable_sort(merged.begin(), merged.end(), newer);
    return merged;
}

} // namespace quillmoor::ServerMerge
