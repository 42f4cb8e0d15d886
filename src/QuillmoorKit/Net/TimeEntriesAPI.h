#pragma once

#include "Net/NewTimeEntryBody.h"
#include "Net/TimeEntryDTO.h"
#include "Net/TimeEntryPatchBody.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace quillmoor {

// The time-entry calls the sync engine makes. Every call fails with APIError.
class TimeEntriesAPI {
public:
    // The most a request may take, from its sending to its answer's last byte: the service may carry
    // out a write whose answer never came up to then.
    static constexpr std::chrono::seconds requestDeadline { 60 };

    virtual ~TimeEntriesAPI() = default;

    // Milliseconds the service's clock runs ahead of ours (negative: behind), as its latest answer
    // showed; none before one did.
    virtual std::optional<qint64> serviceClockOffsetMs() const = 0;

    virtual QCoro::Task<TimeEntryDTO> timeEntry(qint64 id) = 0;
    // All pages of the user's entries between the two days (yyyy-MM-dd).
    virtual QCoro::Task<QList<TimeEntryDTO>> timeEntries(qint64 userId, QString from, QString to) = 0;
    virtual QCoro::Task<TimeEntryDTO> createTimeEntry(NewTimeEntryBody body) = 0;
    virtual QCoro::Task<TimeEntryDTO> updateTimeEntry(qint64 id, TimeEntryPatchBody patch) = 0;
    virtual QCoro::Task<void> deleteTimeEntry(qint64 id) = 0;
    virtual QCoro::Task<TimeEntryDTO> restartTimeEntry(qint64 id) = 0;
    virtual QCoro::Task<TimeEntryDTO> stopTimeEntry(qint64 id) = 0;
};

} // namespace quillmoor
