/*
 * Maps a named reference to and from a JSON object holding its id and name, written id first.
 */
#include "Net/NamedRef.h"

#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

namespace quillmoor {

NamedRef NamedRef::fromJson(const JsonReader& reader)
{
    return { reader.integer(QStringLiteral("id")), reader.string(QStringLiteral("name")) };
}

void NamedRef::write(JsonWriter& json) const
{
    json.beginObject().member(u"id", id).member(u"name", name).endObject();
}

} // namespace quillmoor
