#pragma once

#include <QString>

namespace quillmoor {

// The account (company) the user belongs to.
struct AccountInfo {
    QString name;
    QString weekStartDay = QStringLiteral("Monday"); // as the service names it
    bool wantsTimestampTimers = false;

    bool operator==(const AccountInfo&) const = default;
};

} // namespace quillmoor
