#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Net/TimeEntryDTO.h"

#include <QList>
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

// The entries of the window's list followed by the running entries it lacks, in their order.
QList<TimeEntryDTO> withRunning(QList<TimeEntryDTO> listed, const QList<TimeEntryDTO>& running);

// The local entries merged with `server`, the server's entries of the days `from` to `to` (day
// strings) plus its running entries, newest first by creation time (stable).
//
// Kept as they are: entries the server has not created yet (negative ids), entries a queued
// operation still targets (even when the server lists them: its copy predates the change), and
// entries dated outside the window, which this answer cannot judge. Other local entries the
// server no longer lists were deleted elsewhere and go. A server entry that is no longer here and
// whose delete is still queued stays gone: the user threw it away and the server will hear of it.
QList<LocalEntry> mergeServer(const QList<LocalEntry>& local, const QList<TimeEntryDTO>& server,
    const QList<Op>& outbox, const QString& from, const QString& to);

} // namespace quillmoor::ServerMerge
