#pragma once

#include "Core/LocalEntry.h"
#include "Core/PairOption.h"

#include <QList>
#include <QStringList>

namespace quillmoor::test {

// The entries' keys in list order, so a test compares a whole ordering in one expectation.
inline QStringList keys(const QList<LocalEntry>& entries)
{
    QStringList result;
    for (const LocalEntry& e : entries)
        result.append(e.key);
    return result;
}

// The options' "project:task" ids in list order.
inline QStringList ids(const QList<PairOption>& options)
{
    QStringList result;
    for (const PairOption& o : options)
        result.append(o.id());
    return result;
}

} // namespace quillmoor::test
