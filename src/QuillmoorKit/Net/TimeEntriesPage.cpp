/*
 * Reads one page of time entries in order, with the next page number left empty when it is absent.
 */
#include "Net/TimeEntriesPage.h"

#include "Net/JSON.h"

namespace quillmoor {

TimeEntriesPage TimeEntriesPage::fromJson(const JsonReader& reader)
{
    return { JSON::list<TimeEntryDTO>(reader, QStringLiteral("timeEntries")),
        reader.optionalInteger(QStringLiteral("nextPage")) };
}

} // namespace quillmoor
