#pragma once

#include "Core/Catalog.h"

#include <QHash>
#include <QString>

namespace quillmoor {

// What reading a quick-add sentence needs besides the text; the app model builds one for every parse.
struct ParseContext {
    QString today; // today's day string in the configured time zone
    Catalog catalog; // the projects and tasks the user may log to
    // Entries per project and task pair over the last 28 days, keyed by PairOption::pairKey.
    QHash<QString, qint64> usage;
    // The account's first day of the week, for "last week".
    QString weekStart = QStringLiteral("Monday");
};

} // namespace quillmoor
