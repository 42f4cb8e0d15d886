#pragma once

#include <QString>

#include <optional>

namespace quillmoor {

class JsonReader;

// The signed-in user as the service describes them.
struct UserDTO {
    qint64 id = 0; // the user filter of the time-entry lists
    QString firstName;
    QString lastName;
    QString email;
    std::optional<QString> timezone; // the service's own name of the zone, copied as given

    static UserDTO fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const UserDTO&) const = default;
};

} // namespace quillmoor
