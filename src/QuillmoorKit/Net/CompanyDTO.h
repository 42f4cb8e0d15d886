#pragma once

#include <QString>

#include <optional>

namespace quillmoor {

class JsonReader;

// The account's company settings.
struct CompanyDTO {
    QString name;
    std::optional<QString> weekStartDay; // a day name such as "Monday"
    std::optional<bool> wantsTimestampTimers;

    static CompanyDTO fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const CompanyDTO&) const = default;
};

} // namespace quillmoor
