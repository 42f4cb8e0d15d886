#pragma once

#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Net/NewTimeEntryBody.h"
#include "Net/TimeEntryDTO.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

// How the service's copy tells whether a write whose answer never came back was carried out. The
// wire has no idempotency key: without these checks such a write would go out again and a create
// would make a second entry. Pure: no clock, no I/O.
namespace quillmoor::LostAnswers {

// The margin around a create's window once an answer of the service has shown how its clock stands
// to ours, and the service's creation times are read in our time (APIClient): that reading is as
// good as the whole seconds of the `Date` header it comes from, and of the creation time itself.
constexpr qint64 measuredMarginSeconds = 4;
// The margin before any answer has shown it: the two clocks are taken to agree within this.
constexpr qint64 unmeasuredMarginSeconds = 10;

// The difference in a stopped entry's time, in seconds, within which the service's copy holds the
// time measured here (a stopped timer's time as the service took it, and the time an update sent).
constexpr double stoppedSecondsTolerance = 36;

// The values a create sends with `body`.
SentEntry sentEntry(const NewTimeEntryBody& body);

// Whether the service's `entry` may be the one a create that went out with `sent` made: it matches
// every value the create sent (project, task, day, notes, and a stopped entry of the time it logged
// when it logged one), and the service made it between the first attempt's sending and the last
// attempt's deadline, widened by the margin (`clockKnown`: whether its creation time has been read
// in our time). An entry without a creation time never matches, nor does anything for an operation
// that sent no create.
bool mayBeMadeBy(const TimeEntryDTO& entry, const OpSent& sent, bool clockKnown);

// Of the day's entries on the service, the one the create made. Entries known here are no create's
// work. Other creates whose answers never came either, whose attempts began earlier (`earlier`, in
// that order), take theirs first, each the first entry left that may be its work in the order the
// service made them (a running one first for a create that started a timer): earlier attempts made
// earlier entries. None when nothing is left for this one, and it goes out again.
std::optional<TimeEntryDTO> madeBy(const QList<TimeEntryDTO>& day, const OpSent& sent,
    const std::function<bool(qint64)>& known, const QList<OpSent>& earlier, bool clockKnown);

// Whether the service's `record` already shows what a stop, restart or update sent: not running,
// running, or every listed field at its value in `entry` (the local entry, whose current values an
// update sends; hours within the tolerance of a stopped timer, measured at `now`).
bool shows(const Op& op, const TimeEntryDTO& record, const std::optional<LocalEntry>& entry, const QDateTime& now);

} // namespace quillmoor::LostAnswers
