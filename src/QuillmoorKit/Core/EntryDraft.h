#pragma once

#include "Core/Candidate.h"
#include "Core/EntryKind.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

// The entry a quick-add sentence describes.
struct EntryDraft {
    EntryKind kind = EntryKind::Log;
    std::optional<qint64> seconds; // 1 to 86,400; absent when none was read or the kind is start
    std::optional<QString> durationText; // the duration as typed: its tokens joined by single spaces
    QString date; // a day string; today when no day was typed
    QString dateLabel; // "Yesterday", "Today", a short date: capitalised for the chip
    bool dateTyped = false;
    std::optional<Candidate> match; // absent when nothing matched or the choice is ambiguous
    QList<Candidate> candidates; // only when ambiguous: the two or three best, best first
    QString notes; // the rest of the sentence as typed, outer quotes removed
    QString nameText; // the tokens taken as project and task words

    bool operator==(const EntryDraft&) const = default;
};

} // namespace quillmoor
