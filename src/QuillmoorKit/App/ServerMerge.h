#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Net/TimeEntryDTO.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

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

// A server entry kept out of the model while a create sent from here may have made it and the
// create's outcome is not known yet: it is on its way, or its answer never came. The wire carries no
// local key, so the service's copy would otherwise show beside the entry it is, under a key of its
// own (or bring back an entry the user discarded meanwhile).
struct HeldEntry {
    TimeEntryDTO entry;
    QStringList creates; // the operations that may have made it

    bool operator==(const HeldEntry&) const = default;
};

struct HeldBack {
    QList<TimeEntryDTO> shown; // to merge
    QList<HeldEntry> held;
};

// The server's entries, each unknown one (neither an entry here nor one a queued change refers to)
// that may be the work of a create whose outcome is not known (LostAnswers::mayBeMadeBy) held back
// for every such create; `clockKnown` as for LostAnswers::mayBeMadeBy.
HeldBack holdBack(QList<TimeEntryDTO> server, const QList<LocalEntry>& local, const QList<Op>& queue, bool clockKnown);

struct Released {
    QList<HeldEntry> held; // still held
    QList<TimeEntryDTO> released;
};

// What `queue` lets go of the held entries: a create that has left it, or whose outcome is known,
// holds nothing back any more. An entry no create holds is released.
Released release(QList<HeldEntry> held, const QList<Op>& queue);

// `local` with the released entries it does not have: not the entry a create made (its local entry
// bears the server's id by then), nor one whose delete waits; newest first by creation time (stable).
QList<LocalEntry> admit(QList<LocalEntry> local, const QList<TimeEntryDTO>& released, const QList<Op>& queue);

// `local` once the service has shown `running` to run: it runs one timer per user, so every other
// entry that runs here, whose start is on the service (a server id, nothing queued for it), has
// been stopped there; it stops here with its time up to `now`.
QList<LocalEntry> othersStopped(QList<LocalEntry> local, qint64 running, const QList<Op>& queue, const QDateTime& now);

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
// strings) plus its running entries, newest first by creation time (stable). A server entry listed
// twice is taken once.
//
// Kept as they are: entries the server has not created yet (negative ids), protected entries
// (even when the server lists them: its copy predates the change), and entries dated outside the
// window, which this answer cannot judge. Other local entries the server no longer lists were
// deleted elsewhere and go, unless `absenceIsEvidence` is false: a write of ours that landed while
// the pages were read shifts them, and an entry can then be on none of them. A server entry that is
// no longer here and whose delete was queued stays gone: the user threw it away, and the server has
// heard of it or will.
QList<LocalEntry> mergeServer(const QList<LocalEntry>& local, const QList<TimeEntryDTO>& server,
    const Protection& protection, const QString& from, const QString& to, bool absenceIsEvidence = true);

} // namespace quillmoor::ServerMerge
