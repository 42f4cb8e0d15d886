#include "Net/TimeEntryPatchBody.h"

#include "Core/JsonWriter.h"
#include "Net/JSON.h"

namespace quillmoor {

QByteArray TimeEntryPatchBody::toJson() const
{
    JsonWriter json;
    json.beginObject();
    if (projectId)
        json.member(u"project_id", *projectId);
    if (taskId)
        json.member(u"task_id", *taskId);
    if (spentDate)
        json.member(u"spent_date", *spentDate);
    if (notes)
        json.member(u"notes", *notes);
    if (hours)
        json.member(u"hours", JSON::finite(*hours, "hours"));
    return json.endObject().take();
}

} // namespace quillmoor
