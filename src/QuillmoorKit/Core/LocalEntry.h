#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmoor {

// One time entry as this machine keeps it.
struct LocalEntry {
    // Stable local identity: "e<server id>" for an entry first seen from the server,
    // an upper-case UUID text for one made here. Never changes.
    QString key;
    // The server's id; below 1 (a temporary negative id) until the server has created it.
    qint64 id = 0;
    QString spentDate; // yyyy-MM-dd
    qint64 projectId = 0;
    QString projectName;
    qint64 clientId = 0;
    QString clientName;
    qint64 taskId = 0;
    QString taskName;
    QString notes;
    // Whole seconds logged; while running, only the time before the current run.
    qint64 seconds = 0;
    // Set exactly while the timer runs: the virtual start (now minus all of the entry's time).
    std::optional<QDateTime> runningSince;
    // The real start of the current run; cleared together with runningSince.
    std::optional<QDateTime> segmentStart;
    bool isLocked = false;
    QDateTime createdAt;
    // The server's refusal of a queued change of this entry.
    std::optional<QString> error;

    bool isRunning() const { return runningSince.has_value(); }
    // The client and the task as one line, e.g. "Acme, design review".
    QString detail() const;

    // The key of an entry first seen from the server.
    static QString serverKey(qint64 serverId);
    // A new key for an entry made on this machine.
    static QString newLocalKey();

    bool operator==(const LocalEntry&) const = default;
};

} // namespace quillmoor

// Its members move by their bytes (Qt's shared strings and dates, and optionals of them), so a long
// list grows and opens a gap with a memory move rather than moving each entry.
Q_DECLARE_TYPEINFO(quillmoor::LocalEntry, Q_RELOCATABLE_TYPE);
