/*
 * Tests IdleMonitor against a test clock, a manual scheduler and fake idle-time and sleep sources,
 * so that no real time passes. The fixture wires one monitor to these fakes and collects its
 * `away` reports. The table test builds a fresh subject for each scenario, sets the clock before
 * each step and calls poll, sleep, wake, stop or start directly; expected periods are offsets in
 * seconds from t0. The other tests advance the scheduler in 10 s steps, so polls come from the
 * monitor's own timer. They check awayStart, the pending timer count and the sleep watch.
 */
#include "App/IdleMonitor.h"
#include "support/FakeIdleTime.h"
#include "support/FakeSleepEvents.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

class IdleMonitorTest : public ::testing::Test {
protected:
    // t0 is declared after clock, so the clock already exists when its starting instant is read.
    IdleMonitorTest()
        : t0(clock.now())
    {
        // Connected here, so `reports` holds every report of the fixture's monitor from the first
        // step on.
        QObject::connect(&monitor, &IdleMonitor::away, [this](const AwayPeriod& period) { reports.push_back(period); });
    }

    // The instant `seconds` after the test's start.
    QDateTime at(double seconds) const { return t0.addMSecs(qint64(seconds * 1000)); }
    // An away period as offsets from the test's start.
    AwayPeriod period(double start, double end) const { return { at(start), at(end) }; }

    test::TestClock clock;
    test::ManualScheduler scheduler { clock };
    std::shared_ptr<test::FakeIdleTime> idle = std::make_shared<test::FakeIdleTime>();
    std::shared_ptr<test::FakeSleepEvents> sleep = std::make_shared<test::FakeSleepEvents>();
    // The fixture monitor shares `idle` and `sleep` with each scenario's subject. It is never
    // started in the table test, so only the subject reacts to the sleep and wake steps there.
    IdleMonitor monitor { clock.clock(), scheduler, idle, sleep };
    const QDateTime t0;
    std::vector<AwayPeriod> reports;
};

// One event of a scenario: at `at` seconds after the start, a poll that reads `idle`, or a sleep
// report, or a wake report, or a stop or start of the monitor.
struct Step {
    enum Kind { Poll, Sleep, Wake, Stop, Start } kind;
    double at;
    double idle = 0;
};

Step poll(double at, double idle)
{
    return { Step::Poll, at, idle };
}
Step sleepAt(double at)
{
    return { Step::Sleep, at };
}
Step wakeAt(double at)
{
    return { Step::Wake, at };
}
Step stopAt(double at)
{
    return { Step::Stop, at };
}
Step startAt(double at)
{
    return { Step::Start, at };
}

} // namespace

TEST_F(IdleMonitorTest, ReportsAbsencesOfAtLeastTheThresholdFromTheLastInputToTheReturn)
{
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<double, double>> expected; // start and end offsets of each report
    };
    // Worked cases: polls at 20 and 30 read 700 and 710, both giving a last input at 20-700 =
    // -680; the poll at 40 reads 5, so the return is at 35. For the threshold case, 610-600 = 10
    // starts the absence, and 620-10.1 = 609.9 ends it after 599.9 s, which is not reported. A 300
    // s sleep shows the threshold applies to sleeps too.
    const Scenario scenarios[] = {
        { "idle, still idle, back: from the last input to the input that came back",
            { poll(10, 0), poll(20, 700), poll(30, 710), poll(40, 5) }, { { 20 - 700, 40 - 5 } } },
        { "an absence shorter than the threshold", { poll(10, 0), poll(20, 500), poll(30, 0) }, {} },
        { "exactly the threshold starts an absence and is reported", { poll(610, 600), poll(620, 0) },
            { { 10, 620 } } },
        { "an absence that works out to 599.9 s is not reported", { poll(610, 600), poll(620, 10.1) }, {} },
        { "two absences, each reported on its own", { poll(700, 700), poll(710, 0), poll(2000, 650), poll(2010, 1) },
            { { 0, 710 }, { 1350, 2009 } } },
        { "a sleep during an idle absence starts at the absence and ends at the wake",
            { poll(700, 700), sleepAt(705), wakeAt(4000), poll(4010, 2) }, { { 0, 4000 } } },
        { "a sleep without idle time before it", { poll(10, 0), sleepAt(100), wakeAt(1000) }, { { 100, 1000 } } },
        { "a sleep of five minutes", { sleepAt(100), wakeAt(400) }, {} },
        { "a wake without a sleep before it", { poll(700, 700), wakeAt(800) }, {} },
        { "stopping between the idle poll and the return forgets the absence",
            { poll(700, 700), stopAt(705), startAt(706), poll(716, 0) }, {} },
        { "stopping while asleep forgets the sleep", { sleepAt(100), stopAt(101), startAt(2000), wakeAt(2001) }, {} },
        { "starting again while started keeps the absence", { poll(700, 700), startAt(705), poll(800, 1) },
            { { 0, 799 } } },
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        IdleMonitor subject(clock.clock(), scheduler, idle, sleep);
        std::vector<AwayPeriod> reported;
        QObject::connect(&subject, &IdleMonitor::away, [&](const AwayPeriod& away) { reported.push_back(away); });
        // The clock is shared by every scenario, so it is set back to t0 each time and the offsets
        // mean the same thing.
        clock.set(t0);
        subject.start();
        for (const Step& step : scenario.steps) {
            clock.set(at(step.at));
            switch (step.kind) {
            case Step::Poll:
                idle->seconds = step.idle;
                // poll() is called directly and the scheduler is never advanced, so the subject's
                // own timer adds no extra polls.
                subject.poll();
                break;
            case Step::Sleep:
                sleep->sleep();
                break;
            case Step::Wake:
                sleep->wake();
                break;
            case Step::Stop:
                subject.stop();
                break;
            case Step::Start:
                subject.start();
                break;
            }
        }
        std::vector<AwayPeriod> expected;
        for (const auto& [start, end] : scenario.expected)
            expected.push_back(period(start, end));
        EXPECT_EQ(reported, expected);
    }
}

// The third poll reads 710 at 30, which again gives 30-710 = -680, so awayStart keeps its value.
// Returning at 45 s is also reported, as 40-5 = 35.
TEST_F(IdleMonitorTest, AwayStartIsTheLastInputAndLaterIdlePollsKeepIt)
{
    monitor.start();
    idle->seconds = 0;
    scheduler.advance(10s);
    EXPECT_EQ(monitor.awayStart(), std::nullopt);
    idle->seconds = 700;
    scheduler.advance(10s);
    EXPECT_EQ(monitor.awayStart(), at(20 - 700));
    idle->seconds = 710;
    scheduler.advance(10s);
    EXPECT_EQ(monitor.awayStart(), at(20 - 700));
    idle->seconds = 5;
    scheduler.advance(10s);
    EXPECT_EQ(monitor.awayStart(), std::nullopt);
    EXPECT_EQ(reports, std::vector<AwayPeriod> { period(20 - 700, 40 - 5) });
}

TEST_F(IdleMonitorTest, PollsEveryTenSecondsAndWatchesSleepOnlyWhileStarted)
{
    // Sixty seconds pass before start: the sleep report and the 900 s idle value must leave no
    // trace on a stopped monitor.
    idle->seconds = 900;
    sleep->sleep();
    scheduler.advance(60s);
    EXPECT_EQ(monitor.awayStart(), std::nullopt) << "no poll before start";
    EXPECT_EQ(monitor.sleepStart(), std::nullopt) << "no sleep report before start";
    EXPECT_EQ(sleep->watchCount(), 0);

    monitor.start();
    monitor.start();
    EXPECT_TRUE(monitor.isStarted());
    EXPECT_EQ(scheduler.pendingCount(), 1) << "a second start makes no second timer";
    EXPECT_EQ(sleep->watchCount(), 1);
    scheduler.advance(9s);
    EXPECT_EQ(monitor.awayStart(), std::nullopt);
    scheduler.advance(1s);
    // The first poll comes 10 s after start, at 70, and reads 900 s idle, so the last input was at
    // 70-900.
    EXPECT_EQ(monitor.awayStart(), at(70 - 900));

    monitor.stop();
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(sleep->watchCount(), 0);
    EXPECT_EQ(monitor.awayStart(), std::nullopt);
    monitor.stop();
    // The stop ends the absence without a return, so nothing is reported.
    EXPECT_TRUE(reports.empty());
}

TEST_F(IdleMonitorTest, AReceiverThatStopsTheMonitorOnAWakeEndsItCleanly)
{
    // The model's away handling may stop the timer, and with it the monitor, inside the report.
    monitor.disconnect();
    // The disconnect() call above drops every connection on the monitor's signals, the fixture's
    // too. This receiver takes the place of the fixture's.
    QObject::connect(&monitor, &IdleMonitor::away, [this](const AwayPeriod& away) {
        reports.push_back(away);
        monitor.stop();
    });
    monitor.start();
    sleep->sleep();
    // Only the clock moves, not the scheduler, so no poll runs. The report comes from the wake
    // alone, after a 3600 s sleep.
    clock.advance(3600s);
    sleep->wake();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_EQ(sleep->watchCount(), 0);
}
