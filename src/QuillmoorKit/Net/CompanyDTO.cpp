/*
 * Reads company settings from JSON: the name is required, while the week start day and the
 * timestamp-timer flag stay absent when the reader finds none.
 */
#include "Net/CompanyDTO.h"

#include "Core/JsonReader.h"

namespace quillmoor {

CompanyDTO CompanyDTO::fromJson(const JsonReader& reader)
{
    CompanyDTO company;
    company.name = reader.string(QStringLiteral("name"));
    company.weekStartDay = reader.optionalString(QStringLiteral("weekStartDay"));
    company.wantsTimestampTimers = reader.optionalBoolean(QStringLiteral("wantsTimestampTimers"));
    return company;
}

} // namespace quillmoor
