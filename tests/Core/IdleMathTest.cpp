/*
 * Tests IdleMath::split and IdleMath::question, which decide how a running entry is cut after the
 * user was away. split takes the entry, the AwayPeriod and a time zone, and gives nothing unless
 * the absence reaches into the current run; otherwise it gives the kept and dropped whole seconds,
 * the instant to resume at and the local date of the return. question words the whole absence with
 * the human duration form.
 */
#include "Core/IdleMath.h"
#include "Core/TimerMath.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace quillmoor;

namespace {

QDateTime at(int hour, int minute, int second = 0, int ms = 0)
{
    // Every instant here falls on one fixed UTC day, so only the time of day varies between cases.
    return QDateTime(QDate(2025, 11, 19), QTime(hour, minute, second, ms), Qt::UTC);
}

// A running entry whose current run began at `segmentStart` after `earlierSeconds` of logged time.
LocalEntry running(const QDateTime& segmentStart, qint64 earlierSeconds)
{
    LocalEntry entry;
    entry.key = QStringLiteral("e1");
    entry.seconds = earlierSeconds;
    // runningSince is set back by the earlier seconds, so the span from it to the segment start
    // equals the time already logged.
    entry.runningSince = segmentStart.addSecs(-earlierSeconds);
    entry.segmentStart = segmentStart;
    return entry;
}

std::string show(const std::optional<IdleSplit>& split)
{
    if (!split)
        return "no split";
    return std::to_string(split->keptSeconds) + " kept, " + std::to_string(split->droppedSeconds) + " dropped, resume "
        + split->resumeAt.toString(Qt::ISODateWithMs).toStdString() + " on " + split->resumeDate.toStdString();
}

} // namespace

TEST(IdleMath, SplitDropsOnlyTheAbsenceInsideTheCurrentRun)
{
    struct Case {
        const char* name;
        LocalEntry entry;
        AwayPeriod away;
        std::optional<IdleSplit> expected;
    };
    // With a run from 9:20 after 7200 s logged, runningSince is 7:20; the 9:00–9:45 absence is cut
    // at 9:20, keeping 7:20–9:20 (7200 s) and dropping 9:20–9:45 (1500 s). An absence ending at or
    // before the run's start, or ending before it starts, gives no split, while one ending a
    // millisecond into the run still splits with zero seconds on each side.
    const Case cases[] = {
        { "absence began before the current run", running(at(9, 20), 7200), { at(9, 0), at(9, 45) },
            IdleSplit { 7200, 1500, at(9, 45), QStringLiteral("2025-11-19") } },
        { "absence inside a first run", running(at(7, 0), 0), { at(8, 0), at(8, 30) },
            IdleSplit { 3600, 1800, at(8, 30), QStringLiteral("2025-11-19") } },
        { "absence ended before the run began", running(at(9, 20), 0), { at(9, 0), at(9, 15) }, std::nullopt },
        { "absence ended as the run began", running(at(9, 20), 0), { at(9, 0), at(9, 20) }, std::nullopt },
        { "absence of one millisecond in the run", running(at(9, 20), 0), { at(9, 0), at(9, 20, 0, 1) },
            IdleSplit { 0, 0, at(9, 20, 0, 1), QStringLiteral("2025-11-19") } },
        { "absence whose end precedes its start", running(at(9, 20), 60), { at(9, 30), at(9, 29) }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(IdleMath::split(c.entry, c.away, QTimeZone::utc())), show(c.expected)) << c.name;
}

TEST(IdleMath, SplitUsesTheVirtualStartWhenNoSegmentStartIsKnown)
{
    LocalEntry entry = running(at(7, 0), 0);
    // With segmentStart cleared, split starts the run at runningSince (7:00), so the 6:00–8:00
    // absence drops 7:00–8:00 (3600 s) and keeps nothing.
    entry.segmentStart.reset();
    EXPECT_EQ(show(IdleMath::split(entry, { at(6, 0), at(8, 0) }, QTimeZone::utc())),
        show(IdleSplit { 0, 3600, at(8, 0), QStringLiteral("2025-11-19") }));
}

TEST(IdleMath, NoSplitForAStoppedEntry)
{
    // An entry whose runningSince was never set is not running, so split has nothing to cut.
    LocalEntry entry;
    entry.seconds = 3600;
    EXPECT_EQ(IdleMath::split(entry, { at(8, 0), at(9, 0) }, QTimeZone::utc()), std::nullopt);
}

TEST(IdleMath, SplitFloorsKeptAndDroppedSeparately)
{
    // Kept is 7200.6 s and dropped 1500.6 s: each loses its fraction, so together they are one
    // second short of the whole 8701.2 s.
    LocalEntry entry = running(at(9, 20, 0, 600), 7200);
    // runningSince moves to a whole minute so the kept part, 7:20:00 to 9:20:00.600, is 7200.6 s.
    entry.runningSince = at(7, 20);
    const std::optional<IdleSplit> split = IdleMath::split(entry, { at(9, 0), at(9, 45, 1, 200) }, QTimeZone::utc());
    ASSERT_TRUE(split);
    EXPECT_EQ(split->keptSeconds, 7200);
    EXPECT_EQ(split->droppedSeconds, 1500);
    // Flooring the whole span from runningSince to resumeAt gives 8701, one more than 7200 + 1500,
    // which shows the two parts are floored on their own.
    EXPECT_EQ(TimerMath::flooredSeconds(*entry.runningSince, split->resumeAt), 8701);
}

TEST(IdleMath, ResumeDateIsTheDayOfTheReturnInTheGivenTimeZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // The test needs the system time-zone data; ASSERT_TRUE stops it instead of splitting against
    // an invalid zone.
    ASSERT_TRUE(berlin.isValid());
    // 23:50 to 00:20 in Berlin (UTC+1 in November).
    const AwayPeriod away { QDateTime(QDate(2025, 11, 19), QTime(22, 50), Qt::UTC),
        QDateTime(QDate(2025, 11, 19), QTime(23, 20), Qt::UTC) };
    const LocalEntry entry = running(at(20, 0), 0);
    // The return at 23:20 UTC is 00:20 in Berlin, so the resume date moves to the next day while
    // the dropped 1800 s are the same in either zone.
    const std::optional<IdleSplit> split = IdleMath::split(entry, away, berlin);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->resumeDate, u"2025-11-20");
    EXPECT_EQ(split->droppedSeconds, 1800);
    EXPECT_EQ(IdleMath::split(entry, away, QTimeZone::utc())->resumeDate, u"2025-11-19");
}

TEST(IdleMath, QuestionWordsTheWholeAbsence)
{
    struct Case {
        AwayPeriod away;
        const char* expected;
    };
    // The first row runs from 23:50 to twenty minutes past the next midnight, 30 min across a day
    // boundary; 29.999 s rounds down to 0 min, 30 s up to 1 min, and an end before the start reads
    // as 0 min.
    const Case cases[] = {
        { { at(23, 50), at(23, 59, 59, 999).addMSecs(1).addSecs(20 * 60) }, "Away 30 min: keep or drop?" },
        { { at(9, 0), at(9, 0, 29, 999) }, "Away 0 min: keep or drop?" },
        { { at(9, 0), at(9, 0, 30) }, "Away 1 min: keep or drop?" },
        { { at(9, 0), at(11, 5) }, "Away 2 h 05: keep or drop?" },
        { { at(9, 0), at(8, 0) }, "Away 0 min: keep or drop?" }, // an end before the start
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdleMath::question(c.away), QString::fromUtf8(c.expected));
}
