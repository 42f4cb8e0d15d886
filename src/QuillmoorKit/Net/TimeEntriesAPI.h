#pragma once

#include "Net/NewTimeEntryBody.h"
#include "Net/TimeEntryDTO.h"
#include "Net/TimeEntryPatchBody.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>

namespace quillmoor {

// The time-entry calls the sync engine makes. Every call fails with APIError.
class TimeEntriesAPI {
public:
    // The most a request may take, from its sending to its answer's last byte: the service may carry
    // out a write whose answer never came up to then.
    static constexpr std::chrono::seconds requestDeadline { 60 };

    virtual ~TimeEntriesAPI() = default;

    // Whether an answer has shown how the service's clock stands to ours. The instants of the
    // entries the calls hand back are in our clock's time then; before, they are as the service
    // wrote them.
    virtual bool knowsServiceClock() const = 0;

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
