#include "Net/ProjectAssignmentsPage.h"

#include "Core/JsonReader.h"

namespace quillmoor {

ProjectAssignmentsPage ProjectAssignmentsPage::fromJson(const JsonReader& reader)
{
    ProjectAssignmentsPage page;
    for (const JsonReader& item : reader.nestedList(QStringLiteral("projectAssignments")))
        page.projectAssignments.append(ProjectAssignmentDTO::fromJson(item));
    page.nextPage = reader.optionalInteger(QStringLiteral("nextPage"));
    return page;
}

} // namespace quillmoor
