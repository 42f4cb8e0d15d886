/*
 * Builds a UserDTO from a JSON object's camelCase keys; id, names and email are read as plain
 * values, while timezone may be absent.
 */
#include "Net/UserDTO.h"

#include "Core/JsonReader.h"

namespace quillmoor {

UserDTO UserDTO::fromJson(const JsonReader& reader)
{
    UserDTO user;
    user.id = reader.integer(QStringLiteral("id"));
    user.firstName = reader.string(QStringLiteral("firstName"));
    user.lastName = reader.string(QStringLiteral("lastName"));
    user.email = reader.string(QStringLiteral("email"));
    user.timezone = reader.optionalString(QStringLiteral("timezone"));
    return user;
}

} // namespace quillmoor
