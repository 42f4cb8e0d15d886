/*
 * Reads a created client's id and name from JSON through the reader.
 */
#include "Net/ClientDTO.h"

#include "Core/JsonReader.h"

namespace quillmoor {

ClientDTO ClientDTO::fromJson(const JsonReader& reader)
{
    return { reader.integer(QStringLiteral("id")), reader.string(QStringLiteral("name")) };
}

} // namespace quillmoor
