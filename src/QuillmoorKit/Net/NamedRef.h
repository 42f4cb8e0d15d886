#pragma once

#include <QHashFunctions>
#include <QString>

namespace quillmoor {

class JsonReader;
class JsonWriter;

// A client, project or task named by the service: its id and its name.
struct NamedRef {
    qint64 id = 0;
    QString name;

    static NamedRef fromJson(const JsonReader& reader); // throws JsonError
    // Writes the object as the service does, as the current value of `json`.
    void write(JsonWriter& json) const;

    bool operator==(const NamedRef&) const = default;
};

inline size_t qHash(const NamedRef& ref, size_t seed = 0)
{
    return qHashMulti(seed, ref.id, ref.name);
}

} // namespace quillmoor
