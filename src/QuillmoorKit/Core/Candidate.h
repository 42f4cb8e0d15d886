#pragma once

#include "Core/PairOption.h"

#include <QHashFunctions>
#include <QString>

namespace quillmoor {

// One scored project and task pair offered by quick add.
struct Candidate {
    qint64 projectId = 0;
    qint64 taskId = 0;
    QString projectName;
    QString clientName; // may be empty
    QString taskName;
    double textScore = 0; // how well the typed words match the pair
    double score = 0; // textScore plus the boost of recent use
    bool taskGuessed = false; // no typed word named the task: it is the project's most used (or first) one

    PairOption pair() const { return { projectId, taskId, projectName, clientName, taskName }; }

    bool operator==(const Candidate&) const = default;
};

inline size_t qHash(const Candidate& candidate, size_t seed = 0)
{
    return qHashMulti(seed, candidate.projectId, candidate.taskId, candidate.projectName, candidate.clientName,
        candidate.taskName, candidate.textScore, candidate.score, candidate.taskGuessed);
}

} // namespace quillmoor
