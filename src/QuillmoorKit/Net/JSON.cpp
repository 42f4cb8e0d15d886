/*
 * Reads error bodies leniently, falling back to an empty object, and reads other answers through a
 * snake-case reader. Numbers bound for a request body are checked to be finite before JsonWriter
 * sees them.
 */
#include "Net/JSON.h"

#include "Net/EncodingError.h"

#include <cmath>

namespace quillmoor::JSON {

JsonValue errorBody(const QByteArray& body)
{
    try {
        JsonValue value = JsonValue::parse(body);
        // Both a parse failure and valid JSON that is not an object, such as an array, fall
        // through to the empty object.
        if (value.type() == JsonValue::Type::Object)
            return value;
    } catch (const JsonError&) {
    }
    return JsonValue(JsonValue::Object {});
}

std::optional<QString> textMember(const JsonValue& object, QStringView key)
{
    const JsonValue* value = object.member(key);
    if (!value || value->type() != JsonValue::Type::String)
        return std::nullopt;
    return value->stringValue();
}

JsonReader reader(const QByteArray& body)
{
    return JsonReader::fromBytes(body, JsonReader::Keys::FromSnakeCase);
}

double finite(double value, QStringView field)
{
    if (!std::isfinite(value))
        throw EncodingError(QStringLiteral("%1: %2 is not a finite number").arg(field).arg(value));
    return value;
}

} // namespace quillmoor::JSON
