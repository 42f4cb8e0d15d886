#include "App/LostAnswers.h"

#include "Core/TimerMath.h"
#include "Net/TimeEntriesAPI.h"

#include <QSet>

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

bool mayBeMadeBy(const TimeEntryDTO& entry, const OpSent& sent, bool clockKnown)
{
    if (!sent.entry || !entry.createdAt)
        return false;
    const SentEntry& values = *sent.entry;
    if (entry.project.id != values.projectId || entry.task.id != values.taskId || entry.spentDate != values.spentDate
        || entry.notes.value_or(QString()) != values.notes)
        return false;
    // A create that logged time made a stopped entry of that time. One that started a timer sent
    // no time, and its entry may have been stopped since by another start.
    if (values.seconds && (entry.isRunning || !sameTime(entry.hours, *values.seconds)))
        return false;
    // Before the first attempt went out nothing was its work; after the last one's deadline the
    // service no longer carried it out. Only a window bounded on both sides keeps an entry made
    // alike elsewhere, minutes or days later, from passing for this one.
    const qint64 margin = clockKnown ? measuredMarginSeconds : unmeasuredMarginSeconds;
    const QDateTime opens = sent.firstAt.addSecs(-margin);
    const QDateTime closes = sent.lastSentAt().addSecs(TimeEntriesAPI::requestDeadline.count() + margin);
    return *entry.createdAt >= opens && *entry.createdAt <= closes;
}

std::optional<TimeEntryDTO> madeBy(const QList<TimeEntryDTO>& day, const OpSent& sent,
    const std::function<bool(qint64)>& known, const QList<OpSent>& earlier, bool clockKnown)
{
    // In the order the service made them; its ids grow with time, and tell apart what it made
    // within one second.
    QList<TimeEntryDTO> candidates;
    for (const TimeEntryDTO& entry : day) {
        if (entry.createdAt && !known(entry.id))
            candidates.append(entry);
    }
    std::sort(candidates.begin(), candidates.end(), [](const TimeEntryDTO& a, const TimeEntryDTO& b) {
        return std::pair(*a.createdAt, a.id) < std::pair(*b.createdAt, b.id);
    });
    // Each earlier create takes the first entry left that may be its work, in turn; one that started
    // a timer takes the timer that still runs, if it may have made it, before one stopped since.
    QSet<qint64> taken;
    const auto firstFree = [&](const OpSent& create) -> const TimeEntryDTO* {
        const bool timer = create.entry && !create.entry->seconds;
        for (const bool running : { timer, false }) {
            for (const TimeEntryDTO& entry : candidates) {
                if (!taken.contains(entry.id) && (!running || entry.isRunning)
                    && mayBeMadeBy(entry, create, clockKnown))
                    return &entry;
            }
        }
        return nullptr;
    };
    for (const OpSent& other : earlier) {
        if (const TimeEntryDTO* entry = firstFree(other))
            taken.insert(entry->id);
    }
    const TimeEntryDTO* mine = firstFree(sent);
    return mine ? std::optional(*mine) : std::nullopt;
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
                <= stoppedSecondsTolerance;
        }
        return false;
    });
}

} // namespace quillmoor::LostAnswers
