#include "Net/NewTimeEntryBody.h"

#include "Core/JsonWriter.h"
#include "Net/JSON.h"

namespace quillmoor {

QByteArray NewTimeEntryBody::toJson() const
{
    JsonWriter json;
    json.beginObject().member(u"project_id", projectId).member(u"task_id", taskId).member(u"spent_date", spentDate);
    if (notes)
        json.member(u"notes", *notes);
    if (hours)
        json.member(u"hours", JSON::finite(*hours, "hours"));
    return json.endObject().take();
}

} // namespace quillmoor
