#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Net/TimeEntryDTO.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How the server's view of the entries is taken in without losing what this machine changed
// meanwhile. Pure: no clock, no I/O.
namespace quillmoor::ServerMerge {

// A local entry from the server's copy. From `previous`, the local entry with the same id, it
// keeps what only this machine knows: its key, a running start within 36 s of the server's (so the
// timer on screen does not jump), the real start of the current run, and the creation time when
// the server gives none. A refusal message is cleared.
LocalEntry localEntry(const TimeEntryDTO& server, const std::optional<LocalEntry>& previous);

// The server's entries as its later read shows them. The window's list is read first and the
// running entries after it, so an entry in both takes the running list's copy, and an entry the
// list shows running that the running list no longer holds was stopped in between (a timer
// started meanwhile stops the one that ran): it is taken as stopped, with the time the list gave
// it. The running entries the list lacks follow, in their order.
QList<TimeEntryDTO> withRunning(QList<TimeEntryDTO> listed, const QList<TimeEntryDTO>& running);

// The server's entries without those that may be the work of a create sent from here whose answer
// has not come: the wire carries no local key, so such a copy would show beside the entry it is,
// under a key of its own, until the answer names its id. A create in flight holds back one entry
// this machine does not know, of the same day, project and task, that the server made no earlier
// than a minute (for its clock) before the create was queued. The answer brings it in under the
// local key; an entry made elsewhere that only looks alike waits for the next refresh. A create
// tried before holds nothing back: an answer it lost is no answer, and the create goes out again.
QList<TimeEntryDTO> withoutUnansweredCreates(
    QList<TimeEntryDTO> server, const QList<LocalEntry>& local, const QList<Op>& queue);

// The entries a refresh must leave as this machine has them. A refresh's answers describe the
// server as it was when they were read; an entry changed here, or answered by the server for a
// change sent from here, after the reads began is newer than that. So an entry is protected while
// an operation for it waits, and also when one was queued at any moment since the refresh's reads
// began, even if it has been sent and answered since. Ids are recorded as the queue holds them, so
// an entry created meanwhile is protected under its temporary id and under the server's.
struct Protection {
    QSet<qint64> ids;
    // Of those, the entries whose delete was queued: the server's older copy does not come back.
    QSet<qint64> deleted;

    // Protection by the operations of `queue` alone.
    static Protection of(const QList<Op>& queue);
    // Adds the entries that the operations of `queue` refer to.
    void cover(const QList<Op>& queue);

    bool operator==(const Protection&) const = default;
};

// Whether the refresh's copy may replace or drop the local entry: never for a protected one.
bool mayOverwrite(const LocalEntry& local, const Protection& protection);

// The local entries merged with `server`, the server's entries of the days `from` to `to` (day
// strings) plus its running entries, newest first by creation time (stable).
//
// Kept as they are: entries the server has not created yet (negative ids), protected entries
// (even when the server lists them: its copy predates the change), and entries dated outside the
// window, which this answer cannot judge. Other local entries the server no longer lists were
// deleted elsewhere and go. A server entry that is no longer here and whose delete was queued
// stays gone: the user threw it away, and the server has heard of it or will.
QList<LocalEntry> mergeServer(const QList<LocalEntry>& local, const QList<TimeEntryDTO>& server,
    const Protection& protection, const QString& from, const QString& to);

} // namespace quillmoor::ServerMerge
