#pragma once

#include <QString>

namespace quillmoor {

// One project-and-task pair as the start picker and the quick-add candidates offer it.
struct PairOption {
    qint64 projectId = 0;
    qint64 taskId = 0;
    QString projectName;
    QString clientName;
    QString taskName;

    // "<project id>:<task id>", the key of usage counts and list rows.
    QString id() const { return pairKey(projectId, taskId); }
    static QString pairKey(qint64 projectId, qint64 taskId)
    {
        return QString::number(projectId) + u':' + QString::number(taskId);
    }

    bool operator==(const PairOption&) const = default;
};

} // namespace quillmoor
