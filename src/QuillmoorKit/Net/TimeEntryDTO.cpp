/*
 * Converts a time entry to and from JSON, hashes it, and works out when a running timer began.
 * fromJson reads camelCase members and parses instants with JSON::instants. toJson writes
 * snake_case members, leaves absent optionals out, and formats instants with their milliseconds
 * kept.
 */
#include "Net/TimeEntryDTO.h"

#include "Core/JsonReader.h"
#include "Net/JSON.h"

#include <algorithm>
#include <cmath>

namespace quillmoor {

namespace {

template <typename T> size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    // The presence flag is hashed as well, so an absent value feeds the seed differently from a
    // present one.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

} // namespace

std::optional<QDateTime> TimeEntryDTO::runningSince() const
{
    // A stopped entry, or a running one without a start instant, has no running-since instant.
    if (!isRunning || !timerStartedAt)
        return std::nullopt;
    // About 31,700 years: far beyond any real entry, and it keeps an absurd value from the service
    // from overflowing into an invalid date.
    constexpr double longestShift = 1e12;
    // Hours already logged become whole seconds, and the start moves back by them: 1.5 hours gives
    // 5400 seconds, so a timer started at 10:00 runs since 08:30; absent hours count as zero.
    const double seconds = std::clamp(std::round(hoursWithoutTimer.value_or(0) * 3600.0), -longestShift, longestShift);
    return timerStartedAt->addSecs(-static_cast<qint64>(seconds));
}

TimeEntryDTO TimeEntryDTO::fromJson(const JsonReader& reader)
{
    TimeEntryDTO entry;
    entry.id = reader.integer(QStringLiteral("id"));
    entry.spentDate = reader.string(QStringLiteral("spentDate"));
    entry.client = NamedRef::fromJson(reader.nested(QStringLiteral("client")));
    entry.project = NamedRef::fromJson(reader.nested(QStringLiteral("project")));
    entry.task = NamedRef::fromJson(reader.nested(QStringLiteral("task")));
    entry.hours = reader.number(QStringLiteral("hours"));
    entry.hoursWithoutTimer = reader.optionalNumber(QStringLiteral("hoursWithoutTimer"));
    entry.notes = reader.optionalString(QStringLiteral("notes"));
    entry.isLocked = reader.boolean(QStringLiteral("isLocked"));
    entry.isRunning = reader.boolean(QStringLiteral("isRunning"));
    entry.timerStartedAt = reader.optionalInstant(QStringLiteral("timerStartedAt"), JSON::instants);
    entry.createdAt = reader.optionalInstant(QStringLiteral("createdAt"), JSON::instants);
    return entry;
}

QByteArray TimeEntryDTO::toJson() const
{
    JsonWriter json;
    json.beginObject().member(u"id", id).member(u"spent_date", spentDate);
    client.write(json.key(u"client"));
    project.write(json.key(u"project"));
    task.write(json.key(u"task"));
    json.member(u"hours", JSON::finite(hours, u"hours"));
    JSON::memberIfPresent(json, u"hours_without_timer", hoursWithoutTimer);
    JSON::memberIfPresent(json, u"notes", notes);
    json.member(u"is_locked", isLocked).member(u"is_running", isRunning);
    const auto instant = [](const std::optional<QDateTime>& value) -> std::optional<QString> {
        return value ? std::optional(Iso8601::formatKeepingMilliseconds(*value)) : std::nullopt;
    };
    JSON::memberIfPresent(json, u"timer_started_at", instant(timerStartedAt));
    JSON::memberIfPresent(json, u"created_at", instant(createdAt));
    return json.endObject().take();
}

size_t qHash(const TimeEntryDTO& entry, size_t seed)
{
    // Every field is fed in turn into the seed, and the optional ones go in together with their
    // presence flag.
    seed = qHashMulti(seed, entry.id, entry.spentDate, entry.client, entry.project, entry.task, entry.hours);
    seed = hashOptional(entry.hoursWithoutTimer, seed);
    seed = hashOptional(entry.notes, seed);
    seed = qHashMulti(seed, entry.isLocked, entry.isRunning);
    seed = hashOptional(entry.timerStartedAt, seed);
    return hashOptional(entry.createdAt, seed);
}

} // namespace quillmoor
