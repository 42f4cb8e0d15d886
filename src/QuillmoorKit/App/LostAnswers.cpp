#include "App/LostAnswers.h"

#include "App/SyncEngine.h"
#include "Core/TimerMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillmoor::LostAnswers {

namespace {

// Hours as the service keeps them against seconds as sent: the same within a second.
bool sameTime(double hours, qint64 seconds)
{
    return std::abs(hours * 3600.0 - double(seconds)) < 1.0;
}

} // namespace

SentEntry sentEntry(const NewTimeEntryBody& body)
{
    return SentEntry { body.projectId, body.taskId, body.spentDate, body.notes.value_or(QString()),
        body.hours ? std::optional(qint64(std::llround(*body.hours * 3600.0))) : std::nullopt };
}

bool mayBeMadeBy(const TimeEntryDTO& entry, const OpSent& sent)
{
    if (!sent.entry || !entry.createdAt)
        return false;
    const SentEntry& values = *sent.entry;
    if (entry.project.id != values.projectId || entry.task.id != values.taskId || entry.spentDate != values.spentDate
        || entry.notes.value_or(QString()) != values.notes)
        return false;
    // A create that started a timer sent no time; one that logged time sent it, which a timer
    // started on the entry since keeps as the time before its run.
    const double logged = entry.isRunning ? entry.hoursWithoutTimer.value_or(0) : entry.hours;
    if (values.seconds && !sameTime(logged, *values.seconds))
        return false;
    return entry.createdAt->secsTo(sent.firstAt) <= clockSkewSeconds;
}

std::optional<TimeEntryDTO> madeBy(const QList<TimeEntryDTO>& day, const OpSent& sent,
    const std::function<bool(qint64)>& known, const QList<OpSent>& earlier)
{
    QList<TimeEntryDTO> candidates;
    for (const TimeEntryDTO& entry : day) {
        if (mayBeMadeBy(entry, sent) && !known(entry.id))
            candidates.append(entry);
    }
    // In the order the service made them; its ids grow with time, and tell apart what it made
    // within one second.
    std::sort(candidates.begin(), candidates.end(), [](const TimeEntryDTO& a, const TimeEntryDTO& b) {
        return std::pair(*a.createdAt, a.id) < std::pair(*b.createdAt, b.id);
    });
    const qsizetype claimed = std::count_if(earlier.cbegin(), earlier.cend(), [&](const OpSent& other) {
        return std::any_of(candidates.cbegin(), candidates.cend(),
            [&](const TimeEntryDTO& entry) { return mayBeMadeBy(entry, other); });
    });
    if (claimed >= candidates.size())
        return std::nullopt;
    return candidates[claimed];
}

bool shows(const Op& op, const TimeEntryDTO& record, const std::optional<LocalEntry>& entry, const QDateTime& now)
{
    if (op.action.is<OpAction::Stop>())
        return !record.isRunning;
    if (op.action.is<OpAction::Restart>())
        return record.isRunning;
    const auto* update = op.action.as<OpAction::Update>();
    if (!update || !entry)
        return false;
    return std::all_of(update->fields.cbegin(), update->fields.cend(), [&](EntryField field) {
        switch (field) {
        case EntryField::Project:
        case EntryField::Task:
            return record.project.id == entry->projectId && record.task.id == entry->taskId;
        case EntryField::Date:
            return record.spentDate == entry->spentDate;
        case EntryField::Notes:
            return record.notes.value_or(QString()) == entry->notes;
        case EntryField::Hours:
            return std::abs(
                       record.hours * 3600.0 - double(TimerMath::elapsed(entry->seconds, entry->runningSince, now)))
                <= SyncEngine::stoppedSecondsTolerance;
        }
        return false;
    });
}

} // namespace quillmoor::LostAnswers
