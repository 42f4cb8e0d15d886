#pragma once

#include <QByteArray>
#include <QString>

namespace quillmoor {

// The body that creates a client, with the name as the user typed it.
struct NewClientBody {
    QString name;

    QByteArray toJson() const;

    bool operator==(const NewClientBody&) const = default;
};

} // namespace quillmoor
