#include "Net/TimeEntriesPage.h"

#include "Core/JsonReader.h"

namespace quillmoor {

TimeEntriesPage TimeEntriesPage::fromJson(const JsonReader& reader)
{
    TimeEntriesPage page;
    for (const JsonReader& item : reader.nestedList(QStringLiteral("timeEntries")))
        page.timeEntries.append(TimeEntryDTO::fromJson(item));
    page.nextPage = reader.optionalInteger(QStringLiteral("nextPage"));
    return page;
}

} // namespace quillmoor
