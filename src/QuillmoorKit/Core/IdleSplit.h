#pragma once

#include <QDateTime>
#include <QString>

namespace quillmoor {

// A running entry cut at an absence: what it keeps, what would be dropped, and where its
// successor would begin.
struct IdleSplit {
    qint64 keptSeconds = 0; // the entry's whole time up to the start of the dropped part
    qint64 droppedSeconds = 0; // the length of the dropped part
    QDateTime resumeAt; // the end of the absence
    QString resumeDate; // the day string of resumeAt

    bool operator==(const IdleSplit&) const = default;
};

} // namespace quillmoor
