#pragma once

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"

#include <QByteArray>

// How the service's JSON is read and written: snake-case keys, instants in ISO 8601 with an
// optional fraction of a second, absent optionals left out (bodies are written with JsonWriter).
// Every answer of the REST API and of the OAuth server is read through here.
namespace quillmoor::JSON {

inline constexpr Iso8601::Fraction instants = Iso8601::Fraction::Allowed;

// A reader of one answer body; its keys are converted from snake case, so "spent_date" and
// "spentDate" both answer "spentDate". Throws JsonError when the body is not one JSON object.
JsonReader reader(const QByteArray& body);

// The whole body read as `Record` (through its static fromJson); one bad field fails it all.
template <typename Record>
Record decode(const QByteArray& body)
{
    return Record::fromJson(reader(body));
}

// A floating-point field about to be written; throws EncodingError for a value that JSON cannot
// hold (infinity, NaN), so nothing is sent.
double finite(double value, const char* field);

} // namespace quillmoor::JSON
