/*
 * Checks both schedulers behind ScheduledTimer. The manual one runs due timers only when a test
 * advances its clock, and the Qt one fires from the event loop. In both, dropping the returned
 * handle cancels the timer.
 */
#include "App/Scheduler.h"
#include "support/AwaitTask.h"
#include "support/ManualScheduler.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

TEST(ManualScheduler, RunsTimersInDueOrderAtTheirDueTime)
{
    test::TestClock clock;
    test::ManualScheduler scheduler(clock);
    const QDateTime start = clock.now();
    QStringList log;
    auto late = scheduler.singleShot(30s, [&] { log << QStringLiteral("late@%1").arg(start.secsTo(clock.now())); });
    auto tick = scheduler.repeating(10s, [&] { log << QStringLiteral("tick@%1").arg(start.secsTo(clock.now())); });
    // Released before any advance, so its 5 s callback must never reach the log.
    auto cancelled = scheduler.singleShot(5s, [&] { log << QStringLiteral("cancelled"); });
    cancelled.reset();

    // Each callback sees the clock at its own due time, giving ticks at 10 and 20 s. The 30 s shot
    // is still pending at 25 s.
    scheduler.advance(25s);
    EXPECT_EQ(log, (QStringList { "tick@10", "tick@20" }));
    EXPECT_EQ(start.secsTo(clock.now()), 25);

    tick.reset();
    scheduler.advance(100s);
    EXPECT_EQ(log, (QStringList { "tick@10", "tick@20", "late@30" }));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(ManualScheduler, ATimerArmedWhileRunningFiresInTheSameAdvanceWhenDue)
{
    test::TestClock clock;
    test::ManualScheduler scheduler(clock);
    std::unique_ptr<ScheduledTimer> second;
    int fired = 0;
    auto first = scheduler.singleShot(1s, [&] {
        ++fired;
        // Armed when the clock reads 1 s, so it falls due at 2 s, inside the same 5 s advance.
        second = scheduler.singleShot(1s, [&] { ++fired; });
    });
    scheduler.advance(5s);
    EXPECT_EQ(fired, 2);
}

TEST(QtScheduler, FiresOnTheEventLoopAndNotAfterCancel)
{
    QtScheduler scheduler;
    int fired = 0;
    auto cancelled = scheduler.singleShot(10ms, [&] { ++fired; });
    cancelled.reset();
    QEventLoop loop;
    auto timer = scheduler.singleShot(30ms, [&] { loop.quit(); });
    // Quits the loop if the 30 ms timer never fires, so the test cannot hang.
    QTimer::singleShot(5s, &loop, &QEventLoop::quit);
    QElapsedTimer elapsed;
    elapsed.start();
    loop.exec();
    EXPECT_GE(elapsed.elapsed(), 25);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_EQ(fired, 0);
}
