#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace quillmoor {

// The one short message line of the popover and the quick-add panel. Every banner is new: two with
// the same text still differ by their id, so showing the same text again restarts its countdown.
struct Banner {
    QUuid id;
    QString text; // as shown: a localized sentence, or the server's own words
    bool isError = false; // styled as an error and shown 8 s instead of 6 s
    std::optional<QString> undoEntryKey; // the entry that Undo discards; none without Undo

    bool operator==(const Banner&) const = default;
};

} // namespace quillmoor
