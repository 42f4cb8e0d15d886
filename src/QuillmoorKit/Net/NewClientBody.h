#pragma once

#include <QJsonObject>
#include <QString>

namespace quillmoor {

// The body that creates a client, with the name as the user typed it.
struct NewClientBody {
    QString name;

    QJsonObject toJson() const { return {{QStringLiteral("name"), name}}; }

    bool operator==(const NewClientBody&) const = default;
};

} // namespace quillmoor
