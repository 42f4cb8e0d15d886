#include "Net/JSON.h"

#include "Net/EncodingError.h"

#include <cmath>

namespace quillmoor::JSON {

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
