#pragma once

#include "Net/NamedRef.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmoor {

class JsonReader;

// One time entry as the service keeps it.
struct TimeEntryDTO {
    qint64 id = 0;
    QString spentDate; // yyyy-MM-dd, copied as given
    NamedRef client;
    NamedRef project;
    NamedRef task;
    double hours = 0;
    std::optional<double> hoursWithoutTimer; // logged before the current run; read only while running
    std::optional<QString> notes;
    bool isLocked = false;
    bool isRunning = false;
    std::optional<QDateTime> timerStartedAt;
    std::optional<QDateTime> createdAt;

    // When the timer would have started had all of the entry's time been one run: the timer's start
    // moved back by hoursWithoutTimer, rounded to whole seconds (halves away from zero). Absent
    // unless the entry runs and has a timer start.
    std::optional<QDateTime> runningSince() const;

    static TimeEntryDTO fromJson(const JsonReader& reader); // throws JsonError
    // The same keys the service writes; throws EncodingError for hours that are not finite.
    QByteArray toJson() const;

    bool operator==(const TimeEntryDTO&) const = default;
};

size_t qHash(const TimeEntryDTO& entry, size_t seed = 0);

} // namespace quillmoor
