#pragma once

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "Core/JsonValue.h"
#include "Core/JsonWriter.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <type_traits>

// How the service's JSON is read and written: snake-case keys, instants in ISO 8601 with an
// optional fraction of a second, absent optionals left out (bodies are written with JsonWriter).
// Every answer of the REST API and of the OAuth server is read through here.
namespace quillmoor::JSON {

inline constexpr Iso8601::Fraction instants = Iso8601::Fraction::Allowed;

// A reader of one answer body; its keys are converted from snake case, so "spent_date" and
// "spentDate" both answer "spentDate". Throws JsonError when the body is not one JSON object.
JsonReader reader(const QByteArray& body);

// The whole body read as `Record` (through its static fromJson); one bad field fails it all.
template <typename Record> Record decode(const QByteArray& body)
{
    return Record::fromJson(reader(body));
}

// The body of an error answer, read loosely: anything but a JSON object counts as an empty one.
JsonValue errorBody(const QByteArray& body);

// A member of an object that counts only when it is a string; any other value is as good as missing.
std::optional<QString> textMember(const JsonValue& object, QStringView key);

// Every object of the array `key`, read as `Record`, in order.
template <typename Record> QList<Record> list(const JsonReader& reader, const QString& key)
{
    QList<Record> out;
    for (const JsonReader& item : reader.nestedList(key))
        out.append(Record::fromJson(item));
    return out;
}

// A floating-point field about to be written; throws EncodingError for a value that JSON cannot
// hold (infinity, NaN), so nothing is sent.
double finite(double value, QStringView field);

// Writes `key` only when `value` is present: absent optionals are left out, never null.
template <typename T> void memberIfPresent(JsonWriter& json, QStringView key, const std::optional<T>& value)
{
    if (!value)
        return;
    if constexpr (std::is_floating_point_v<T>)
        json.member(key, finite(*value, key));
    else
        json.member(key, *value);
}

} // namespace quillmoor::JSON
