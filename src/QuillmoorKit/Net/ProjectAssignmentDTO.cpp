/*
 * Reads a project assignment from JSON. The top level reads its id and flag, hands nested readers
 * to ProjectRef, NamedRef and TaskAssignment, and reads the task list through JSON::list. Any
 * JsonError from a nested read passes up unchanged and fails the whole assignment.
 */
#include "Net/ProjectAssignmentDTO.h"

#include "Core/JsonReader.h"
#include "Net/JSON.h"

namespace quillmoor {

ProjectAssignmentDTO::ProjectRef ProjectAssignmentDTO::ProjectRef::fromJson(const JsonReader& reader)
{
    return { reader.integer(QStringLiteral("id")), reader.string(QStringLiteral("name")),
        reader.optionalString(QStringLiteral("code")) };
}

ProjectAssignmentDTO::TaskAssignment ProjectAssignmentDTO::TaskAssignment::fromJson(const JsonReader& reader)
{
    TaskAssignment assignment;
    assignment.id = reader.integer(QStringLiteral("id"));
    assignment.billable = reader.boolean(QStringLiteral("billable"));
    assignment.isActive = reader.boolean(QStringLiteral("isActive"));
    // The task's own id and name sit in the nested task object, apart from the assignment's id
    // read above.
    assignment.task = NamedRef::fromJson(reader.nested(QStringLiteral("task")));
    return assignment;
}

ProjectAssignmentDTO ProjectAssignmentDTO::fromJson(const JsonReader& reader)
{
    ProjectAssignmentDTO assignment;
    assignment.id = reader.integer(QStringLiteral("id"));
    assignment.isActive = reader.boolean(QStringLiteral("isActive"));
    assignment.project = ProjectRef::fromJson(reader.nested(QStringLiteral("project")));
    assignment.client = NamedRef::fromJson(reader.nested(QStringLiteral("client")));
    assignment.taskAssignments = JSON::list<TaskAssignment>(reader, QStringLiteral("taskAssignments"));
    return assignment;
}

} // namespace quillmoor
