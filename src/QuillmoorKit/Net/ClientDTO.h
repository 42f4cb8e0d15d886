#pragma once

#include <QString>

namespace quillmoor {

class JsonReader;

// The answer to creating a client.
struct ClientDTO {
    qint64 id = 0;
    QString name;

    static ClientDTO fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const ClientDTO&) const = default;
};

} // namespace quillmoor
