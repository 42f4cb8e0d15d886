// Feeds arbitrary bytes to every reader of the service's answers: the wire records, the error
// mapping of a failed answer and the key conversion. Decoders may refuse (JsonError) but must never
// crash; a time entry that decodes must read back equal after being written.

#include "Core/JsonReader.h"
#include "Net/APIError.h"
#include "Net/CatalogBuilders.h"
#include "Net/ClientDTO.h"
#include "Net/CompanyDTO.h"
#include "Net/JSON.h"
#include "Net/ProjectAssignmentsPage.h"
#include "Net/TimeEntriesPage.h"
#include "Net/TimeEntryDTO.h"
#include "Net/UserDTO.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace quillmoor;

namespace {

template <typename Record> std::optional<Record> tryDecode(const QByteArray& body)
{
    try {
        return JSON::decode<Record>(body);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

bool writable(const std::optional<QDateTime>& instant)
{
    return !instant || (instant->toUTC().date().year() >= 1 && instant->toUTC().date().year() <= 9999);
}

void checkEntry(const TimeEntryDTO& entry)
{
    if (const auto since = entry.runningSince(); since && !since->isValid())
        std::abort();
    if (!writable(entry.timerStartedAt) || !writable(entry.createdAt))
        return;
    const auto again = tryDecode<TimeEntryDTO>(entry.toJson());
    if (!again || !(*again == entry))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    tryDecode<UserDTO>(body);
    tryDecode<CompanyDTO>(body);
    tryDecode<ClientDTO>(body);
    if (const auto entry = tryDecode<TimeEntryDTO>(body))
        checkEntry(*entry);
    if (const auto page = tryDecode<TimeEntriesPage>(body)) {
        for (const TimeEntryDTO& entry : page->timeEntries)
            checkEntry(entry);
    }
    if (const auto page = tryDecode<ProjectAssignmentsPage>(body))
        CatalogBuilders::fromAssignments(page->projectAssignments, QLocale(QLocale::English));

    // The first bytes pick a status and a retry-after value; the rest is the error body.
    const qint64 status = size >= 2 ? 100 + (data[0] << 8 | data[1]) % 500 : 500;
    const QString retryAfter = QString::fromUtf8(body.left(16));
    const APIError error = APIError::from({ status, { { QStringLiteral("retry-after"), retryAfter } }, body });
    if (error.status() != status || (error.retryAfter() && !std::isfinite(*error.retryAfter())))
        std::abort();

    JsonReader::convertFromSnakeCase(QString::fromUtf8(body));
    return 0;
}
