#pragma once

#include "Net/TimeEntryDTO.h"

#include <QList>

#include <optional>

namespace quillmoor {

class JsonReader;

// One page of a time-entry list.
struct TimeEntriesPage {
    QList<TimeEntryDTO> timeEntries; // in server order
    std::optional<qint64> nextPage; // absent on the last page

    static TimeEntriesPage fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const TimeEntriesPage&) const = default;
};

} // namespace quillmoor
