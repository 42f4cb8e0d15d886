#pragma once

#include <QString>

#include <optional>

namespace quillmoor {

// The signed-in user.
struct Profile {
    qint64 userId = 0;
    QString firstName;
    QString lastName;
    QString email;
    std::optional<QString> timezone;

    // First and last name, each only when not empty, joined by one space.
    QString name() const;

    bool operator==(const Profile&) const = default;
};

} // namespace quillmoor
