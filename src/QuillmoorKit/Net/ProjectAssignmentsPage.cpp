/*
 * Reads one page: its assignments in server order, and the next page number, which stays empty
 * when that member is absent.
 */
#include "Net/ProjectAssignmentsPage.h"

#include "Net/JSON.h"

namespace quillmoor {

ProjectAssignmentsPage ProjectAssignmentsPage::fromJson(const JsonReader& reader)
{
    return { JSON::list<ProjectAssignmentDTO>(reader, QStringLiteral("projectAssignments")),
        reader.optionalInteger(QStringLiteral("nextPage")) };
}

} // namespace quillmoor
