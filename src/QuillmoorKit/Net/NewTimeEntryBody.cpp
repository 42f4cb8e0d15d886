/*
 * Builds the time-entry body in one JsonWriter, with the required members before the optional
 * ones.
 */
#include "Net/NewTimeEntryBody.h"

#include "Net/JSON.h"

namespace quillmoor {

QByteArray NewTimeEntryBody::toJson() const
{
    JsonWriter json;
    json.beginObject().member(u"project_id", projectId).member(u"task_id", taskId).member(u"spent_date", spentDate);
    JSON::memberIfPresent(json, u"notes", notes);
    // Non-finite hours throw here, before the object is closed, so no body comes back.
    JSON::memberIfPresent(json, u"hours", hours);
    return json.endObject().take();
}

} // namespace quillmoor
