#pragma once

#include "Core/QuickAdd.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

// One capsule of the row that shows, while the user types a quick-add sentence, what the sentence
// will do: the intent, the duration, the project, the task, the day and the notes. A missing chip
// stands for something the sentence still lacks and is drawn in the warning colours.
struct Chip {
    // Which part of the sentence a chip shows. A row holds at most one chip of each kind, and the
    // kind is the chip's identity.
    enum class Kind { Intent, Duration, Project, Task, Date, Notes };

    Kind kind = Kind::Intent;
    QString label; // shown as it is: fixed phrases already localized
    bool missing = false;

    QString id() const { return rawValue(kind); }

    // "intent", "duration", "project", "task", "date", "notes".
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw);

    // The chips of one parse result, in row order (intent or duration, project, task, day, notes).
    // `timerRunning` tells a stop sentence whether there is a timer to stop.
    static QList<Chip> of(const QuickAdd& result, bool timerRunning);

    // What a screen reader says for a row: every label in order, missing ones included.
    static QString spoken(const QList<Chip>& chips);

    bool operator==(const Chip&) const = default;
};

} // namespace quillmoor
