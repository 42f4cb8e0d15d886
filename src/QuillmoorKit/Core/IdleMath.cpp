#include "Core/IdleMath.h"

#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "Core/LocalDate.h"
#include "Core/TimerMath.h"

#include <algorithm>

namespace quillmoor::IdleMath {

QString question(const AwayPeriod& away)
{
    // Whole seconds of the absence, cut toward zero; an end before the start reads as none.
    const qint64 seconds = std::max<qint64>(0, away.start.msecsTo(away.end)) / 1000;
    return KitBundleToken::fill(
        KitBundleToken::text("Away %@: keep or drop?",
            "The idle question: how long the computer had no activity while a timer ran (Away 23 min: keep or drop?)."),
        { DurationText::human(seconds) });
}

std::optional<IdleSplit> split(const LocalEntry& entry, const AwayPeriod& away, const QTimeZone& timeZone)
{
    if (!entry.runningSince)
        return std::nullopt;
    const QDateTime& virtualStart = *entry.runningSince;
    // The real start of the current run; earlier runs are already logged and stay untouched.
    const QDateTime base = std::max(virtualStart, entry.segmentStart.value_or(virtualStart));
    const QDateTime from = std::max(base, away.start);
    if (away.end <= from)
        return std::nullopt;
    IdleSplit result;
    result.keptSeconds = std::max<qint64>(0, TimerMath::flooredSeconds(virtualStart, from));
    result.droppedSeconds = TimerMath::flooredSeconds(from, away.end);
    result.resumeAt = away.end;
    result.resumeDate = LocalDate::today(timeZone, away.end);
    return result;
}

} // namespace quillmoor::IdleMath
