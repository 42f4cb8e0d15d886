#include "Net/NewTimeEntryBody.h"

#include "Net/JSON.h"

namespace quillmoor {

QJsonObject NewTimeEntryBody::toJson() const
{
    QJsonObject object{
        {QStringLiteral("project_id"), projectId},
        {QStringLiteral("task_id"), taskId},
        {QStringLiteral("spent_date"), spentDate},
    };
    JSON::insertPresent(object, QStringLiteral("notes"), notes);
    if (hours)
        object.insert(QStringLiteral("hours"), JSON::number(*hours, "hours"));
    return object;
}

} // namespace quillmoor
