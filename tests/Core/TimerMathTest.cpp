/*
 * Checks TimerMath's elapsed, flooredSeconds and reconcile against one fixed UTC instant, now,
 * with other instants given as millisecond offsets from it; each table case carries its inputs and
 * expected result, and failures print the case.
 */
#include "Core/TimerMath.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillmoor;

namespace {

// A fixed instant in UTC keeps every expectation independent of the clock and the local time zone.
const QDateTime now(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);

QDateTime atOffsetMs(qint64 ms)
{
    return now.addMSecs(ms);
}

} // namespace

TEST(TimerMath, ElapsedFloorsTheSecondsSinceTheVirtualStart)
{
    struct Case {
        qint64 seconds;
        std::optional<QDateTime> runningSince;
        qint64 expected;
    };
    // A running entry's result is the whole seconds since runningSince alone, without its logged
    // seconds added: 5400 logged and a start 90.9 s back give 90; 999 ms give 0, 1000 ms give 1,
    // and a start ahead of now gives 0.
    const Case cases[] = {
        { 5400, std::nullopt, 5400 }, // stopped: the logged seconds as they are
        { -3, std::nullopt, -3 }, // a stopped entry's seconds are not clamped
        { 5400, atOffsetMs(-90'900), 90 }, // the logged seconds are already in the virtual start
        { 0, atOffsetMs(-999), 0 },
        { 0, atOffsetMs(-1000), 1 },
        { 0, atOffsetMs(0), 0 },
        { 0, atOffsetMs(1), 0 }, // a start in the future
        { 0, atOffsetMs(-7'200'000), 7200 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimerMath::elapsed(c.seconds, c.runningSince, now), c.expected)
            << c.seconds << " since "
            << (c.runningSince ? c.runningSince->toString(Qt::ISODateWithMs).toStdString() : "none");
}

// Flooring goes toward the past, not toward zero: 1999 ms gives 1, but -1 ms gives -1 and -1001 ms
// gives -2, where truncation would give 0 and -1.
TEST(TimerMath, FlooredSecondsRoundTowardThePast)
{
    EXPECT_EQ(TimerMath::flooredSeconds(now, atOffsetMs(1999)), 1);
    EXPECT_EQ(TimerMath::flooredSeconds(now, atOffsetMs(-1)), -1);
    EXPECT_EQ(TimerMath::flooredSeconds(now, atOffsetMs(-1000)), -1);
    EXPECT_EQ(TimerMath::flooredSeconds(now, atOffsetMs(-1001)), -2);
}

TEST(TimerMath, ReconcileKeepsTheLocalStartWithin36Seconds)
{
    const std::optional<QDateTime> none;
    const std::optional<QDateTime> local = now;
    struct Case {
        std::optional<QDateTime> local;
        std::optional<QDateTime> server;
        std::optional<QDateTime> expected;
    };
    // Local and server starts that differ by at most 36 s either way, both ends included, keep the
    // local one; beyond that, as at 36.001 s, the server's wins. With no server start the result
    // is none; with no local start, the server's.
    const Case cases[] = {
        { none, none, none },
        { none, atOffsetMs(5000), atOffsetMs(5000) },
        { local, none, none }, // the server's entry no longer runs
        { local, atOffsetMs(0), local },
        { local, atOffsetMs(36'000), local },
        { local, atOffsetMs(-36'000), local },
        { local, atOffsetMs(-30'000), local },
        { local, atOffsetMs(36'001), atOffsetMs(36'001) },
        { local, atOffsetMs(36'500), atOffsetMs(36'500) },
        { local, atOffsetMs(-36'500), atOffsetMs(-36'500) },
        { local, atOffsetMs(-3'600'000), atOffsetMs(-3'600'000) },
    };
    for (const Case& c : cases) {
        const std::optional<QDateTime> result = TimerMath::reconcile(c.local, c.server);
        EXPECT_EQ(result, c.expected) << "server "
                                      << (c.server ? c.server->toString(Qt::ISODateWithMs).toStdString() : "none");
    }
}
