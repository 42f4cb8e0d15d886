#include "Net/TimeEntryPatchBody.h"

#include "Net/JSON.h"

namespace quillmoor {

QJsonObject TimeEntryPatchBody::toJson() const
{
    QJsonObject object;
    JSON::insertPresent(object, QStringLiteral("project_id"), projectId);
    JSON::insertPresent(object, QStringLiteral("task_id"), taskId);
    JSON::insertPresent(object, QStringLiteral("spent_date"), spentDate);
    JSON::insertPresent(object, QStringLiteral("notes"), notes);
    if (hours)
        object.insert(QStringLiteral("hours"), JSON::number(*hours, "hours"));
    return object;
}

} // namespace quillmoor
