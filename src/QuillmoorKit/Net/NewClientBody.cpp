/*
 * Writes the create-client body as an object whose only member is the name.
 */
#include "Net/NewClientBody.h"

#include "Core/JsonWriter.h"

namespace quillmoor {

QByteArray NewClientBody::toJson() const
{
    return JsonWriter().beginObject().member(u"name", name).endObject().take();
}

} // namespace quillmoor
