/*
 * Writes a change to a time entry as one JSON object holding only the fields that are set, each
 * under the service's snake_case key.
 */
#include "Net/TimeEntryPatchBody.h"

#include "Net/JSON.h"

namespace quillmoor {

QByteArray TimeEntryPatchBody::toJson() const
{
    JsonWriter json;
    json.beginObject();
    JSON::memberIfPresent(json, u"project_id", projectId);
    JSON::memberIfPresent(json, u"task_id", taskId);
    JSON::memberIfPresent(json, u"spent_date", spentDate);
    JSON::memberIfPresent(json, u"notes", notes);
    JSON::memberIfPresent(json, u"hours", hours);
    return json.endObject().take();
}

} // namespace quillmoor
