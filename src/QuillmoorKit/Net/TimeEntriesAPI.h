#pragma once

#include "Net/NewTimeEntryBody.h"
#include "Net/TimeEntryDTO.h"
#include "Net/TimeEntryPatchBody.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace quillmoor {

// The time-entry calls the sync engine makes. Every call fails with APIError.
class TimeEntriesAPI {
public:
    virtual ~TimeEntriesAPI() = default;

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
