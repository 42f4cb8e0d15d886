#include "UI/Screens/Ticking.h"
#include "support/ManualScheduler.h"
#include "support/TestClock.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// A ticking text on a test clock whose timers run only when the test moves the clock.
struct TickingRig {
    test::TestClock clock;
    std::shared_ptr<test::ManualScheduler> scheduler = std::make_shared<test::ManualScheduler>(clock);
    QWidget host;
    QList<QDateTime> shown;
    QDateTime start = clock.now();

    Ticking* make(std::optional<QDateTime> fixed, std::chrono::milliseconds interval)
    {
        return new Ticking(
            fixed, interval, clock.clock(), scheduler, &host, [this](const QDateTime& at) { shown.append(at); });
    }

    QDateTime at(qint64 seconds) const { return start.addSecs(seconds); }
};

} // namespace

TEST(Ticking, AFixedTimeIsShownOnceAndNeverAgain)
{
    TickingRig rig;
    const QDateTime fixed = rig.at(-3600);
    Ticking* ticking = rig.make(fixed, 1s);
    rig.host.show();
    rig.scheduler->advance(5min);
    rig.host.hide();
    rig.host.show();
    ticking->refresh();
    EXPECT_EQ(rig.shown, (QList<QDateTime> { fixed, fixed }));
    EXPECT_EQ(ticking->date(), fixed);
    EXPECT_EQ(rig.scheduler->pendingCount(), 0);
}

TEST(Ticking, OnScreenItShowsEachEntryOfTheScheduleWithTheEntrysDate)
{
    TickingRig rig;
    rig.make(std::nullopt, 1s);
    EXPECT_EQ(rig.shown, QList<QDateTime> { rig.at(0) });
    // Nothing runs before the host is on screen.
    EXPECT_EQ(rig.scheduler->pendingCount(), 0);

    rig.clock.advance(300ms);
    rig.host.show();
    rig.scheduler->advance(2500ms);
    // The schedule keeps to whole intervals after the start, not after the showing.
    EXPECT_EQ(rig.shown, (QList<QDateTime> { rig.at(0), rig.at(0), rig.at(1), rig.at(2) }));
}

TEST(Ticking, HiddenItStopsAndShownAgainItCatchesUpAtOnce)
{
    TickingRig rig;
    rig.host.show();
    rig.make(std::nullopt, 1s);
    rig.scheduler->advance(1s);
    rig.host.hide();
    EXPECT_EQ(rig.scheduler->pendingCount(), 0);
    rig.scheduler->advance(10500ms);
    EXPECT_EQ(rig.shown, (QList<QDateTime> { rig.at(0), rig.at(1) }));

    rig.host.show();
    EXPECT_EQ(rig.shown.last(), rig.at(11));
    rig.scheduler->advance(500ms);
    EXPECT_EQ(rig.shown.last(), rig.at(12));
}

TEST(Ticking, ARefreshBetweenTicksShowsTheCurrentEntryOfTheSchedule)
{
    TickingRig rig;
    Ticking* ticking = rig.make(std::nullopt, 30s);
    rig.clock.advance(45s);
    ticking->refresh();
    EXPECT_EQ(rig.shown.last(), rig.at(30));
    // A clock set back before the start shows the start.
    rig.clock.set(rig.at(-5));
    ticking->refresh();
    EXPECT_EQ(rig.shown.last(), rig.at(0));
}
