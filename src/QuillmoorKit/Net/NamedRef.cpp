#include "Net/NamedRef.h"

#include "Core/JsonReader.h"

#include <QJsonObject>

namespace quillmoor {

NamedRef NamedRef::fromJson(const JsonReader& reader)
{
    return {reader.integer(QStringLiteral("id")), reader.string(QStringLiteral("name"))};
}

QJsonObject NamedRef::toJson() const
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

} // namespace quillmoor
