#pragma once

// The state file of a user who worked offline: what the drain benchmarks start the model on.
#include "App/PersistedState.h"

#include <QDateTime>

#include <iterator>

namespace quillmoor::bench {

// The demo account's pairs, so that the entries are spread over several of them.
struct DemoPair {
    qint64 projectId, clientId, taskId;
    const char* project;
    const char* client;
    const char* task;
};
inline constexpr DemoPair demoPairs[] = {
    { 401, 101, 301, "Website relaunch", "Acme", "Design" },
    { 401, 101, 302, "Website relaunch", "Acme", "Development" },
    { 402, 101, 302, "Mobile app", "Acme", "Development" },
    { 403, 102, 302, "Data warehouse", "Globex", "Development" },
    { 404, 103, 304, "Operations", "Internal", "Admin" },
};

inline LocalEntry offlineEntry(qint64 id, const QString& key, const QString& day, const QDateTime& at, int n)
{
    const DemoPair& pair = demoPairs[std::size_t(n) % std::size(demoPairs)];
    LocalEntry entry;
    entry.key = key;
    entry.id = id;
    entry.spentDate = day;
    entry.projectId = pair.projectId;
    entry.projectName = QString::fromLatin1(pair.project);
    entry.clientId = pair.clientId;
    entry.clientName = QString::fromLatin1(pair.client);
    entry.taskId = pair.taskId;
    entry.taskName = QString::fromLatin1(pair.task);
    entry.notes = QStringLiteral("Worked on the thing that needed doing, part %1").arg(n);
    entry.seconds = 900 + n;
    entry.createdAt = at;
    return entry;
}

// `known` entries the server has, dated before the refresh window so that the launch's refresh
// leaves them alone, and `queued` entries made offline today, newest first as the model keeps
// them, each with its create queued.
inline PersistedState offlineState(int known, int queued)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString today = now.date().toString(Qt::ISODate);
    PersistedState state;
    for (int i = 0; i < queued; ++i) {
        const LocalEntry entry
            = offlineEntry(-1 - i, LocalEntry::newLocalKey(), today, now.addSecs(-qint64(i) * 30 - 60), i);
        state.entries.append(entry);
        state.queue.prepend(Op::make(entry.id, OpAction::create(entry.key, false), entry.createdAt));
    }
    for (int i = 0; i < known; ++i) {
        const QDate day = now.date().addDays(-60 - i / 100);
        state.entries.append(offlineEntry(900000 + i, LocalEntry::serverKey(900000 + i), day.toString(Qt::ISODate),
            QDateTime(day, QTime(18, 0), Qt::UTC).addSecs(-(i % 100) * 60), i));
    }
    state.savedAt = now;
    return state;
}

} // namespace quillmoor::bench
