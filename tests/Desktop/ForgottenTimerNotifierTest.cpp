/*
 * Tests for ForgottenTimerNotifier, which schedules a reminder nine hours after a running entry's
 * start, shows it on the fake notification server and emits stopRequested when the user picks its
 * stop action. The fixture drives time by hand through TestClock and ManualScheduler, fakes sleep
 * and wake with FakeSleepEvents, and waits for bus traffic with waitUntil and pump. HeldScheduler
 * replaces the scheduler where a test must fire timers itself, as a timer that stood still during
 * sleep would. The last test checks that RecordingNotifier records the same nine-hour mark without
 * the five-second floor.
 */
#include "Desktop/ForgottenTimerNotifier.h"
#include "App/RecordingNotifier.h"
#include "FakeNotificationServer.h"
#include "support/FakeSleepEvents.h"
#include "support/ManualScheduler.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// An entry that has been running since runningSince, with its segment starting at the same time
// and a project name that appears in the reminder's summary.
LocalEntry runningEntry(const QString& key, const QDateTime& runningSince)
{
    LocalEntry entry;
    entry.key = key;
    entry.projectName = QStringLiteral("Acme");
    entry.runningSince = runningSince;
    entry.segmentStart = runningSince;
    return entry;
}

class ForgottenTimerNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The notifier reaches the server over the session bus, so without a bus every test would
        // only time out.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "needs a D-Bus session bus (scripts/test starts one)";
        ASSERT_TRUE(server.isRegistered());
        // Counts stopRequested emissions, so tests can tell how many of the signals they sent
        // really stopped the timer.
        QObject::connect(&notifier, &ForgottenTimerNotifying::stopRequested, [this] { ++stops; });
    }

    // Runs the reminder's timer and waits until the server has shown it; its id.
    uint showReminder(const LocalEntry& entry)
    {
        const size_t before = server.shown.size();
        notifier.update(entry);
        // Advances by exactly the time left until dueAt, so the reminder fires now. This
        // dereferences dueAt, so the entry must be running and not yet shown.
        scheduler.advance(std::chrono::milliseconds(clock.now().msecsTo(*notifier.dueAt())));
        EXPECT_TRUE(test::waitUntil([&] { return server.shown.size() == before + 1; }));
        // Yields 0 when nothing was shown; the server's ids start at 41, so callers check for 0.
        return server.shown.empty() ? 0 : server.shown.back().id;
    }

    test::TestClock clock;
    test::ManualScheduler scheduler { clock };
    std::shared_ptr<test::FakeSleepEvents> sleep = std::make_shared<test::FakeSleepEvents>();
    test::FakeNotificationServer server;
    // Declared after clock, scheduler, sleep and server, so all of them exist when it is built;
    // members are destroyed in reverse order, so the notifier goes first.
    ForgottenTimerNotifier notifier { clock.clock(), scheduler, sleep, QDBusConnection::sessionBus(),
        server.serviceName() };
    int stops = 0;
};

} // namespace

TEST_F(ForgottenTimerNotifierTest, ShowsTheReminderWithItsTextsAndActionsWhenTheEntryReachesNineHours)
{
    // Started an hour ago, so the fire time is start + 32400 s (9 h), eight hours from now.
    // scheduledFor pairs the entry's key with that time in epoch seconds.
    const QDateTime start = clock.now().addSecs(-3600);
    notifier.update(runningEntry(QStringLiteral("e4711"), start));
    EXPECT_EQ(notifier.scheduledFor(), QStringLiteral("e4711|%1").arg(start.addSecs(32400).toSecsSinceEpoch()));
    EXPECT_EQ(notifier.dueAt(), start.addSecs(32400));

    // One second short of due. The pump lets any bus traffic arrive, so an empty shown proves that
    // nothing was sent.
    scheduler.advance(8h - 1s);
    test::pump(100ms);
    EXPECT_TRUE(server.shown.empty());
    scheduler.advance(1s);
    ASSERT_TRUE(test::waitUntil([&] { return server.shown.size() == 1; }));

    const auto& shown = server.shown.front();
    EXPECT_EQ(shown.appName, QStringLiteral("Quillmoor"));
    EXPECT_EQ(shown.replacesId, 0u);
    EXPECT_EQ(shown.summary, QStringLiteral("Still working on Acme?"));
    EXPECT_EQ(shown.body, QStringLiteral("Your timer has been running for 9 hours."));
    EXPECT_EQ(shown.actions,
        (QStringList { QStringLiteral("STOP_TIMER"), QStringLiteral("Stop the timer"), QStringLiteral("KEEP_TIMER"),
            QStringLiteral("Keep it running") }));
    EXPECT_EQ(shown.hints.value(QStringLiteral("category")).toString(), QStringLiteral("FORGOTTEN_TIMER"));
    // Once the reminder is shown, nothing stays due, no timer is pending and no wake watch
    // remains.
    EXPECT_EQ(notifier.dueAt(), std::nullopt);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(sleep->watchCount(), 0) << "no wake watch once nothing is pending";
}

TEST_F(ForgottenTimerNotifierTest, AReminderIsNeverDueSoonerThanFiveSeconds)
{
    struct Case {
        const char* name;
        std::chrono::seconds runningFor;
        std::chrono::milliseconds dueIn;
    };
    // Due is max(9 h minus the time running, 5 s). One hour running gives 8 h, and 9 h − 6 s gives
    // 6 s. 9 h − 2 s would give 2 s and is raised to 5 s, as are exactly 9 h and 10 h, which are
    // already overdue.
    const Case cases[] = {
        { "one hour", 1h, 8h },
        { "two seconds short of nine hours", 9h - 2s, 5s },
        { "six seconds short of nine hours", 9h - 6s, 6s },
        { "exactly nine hours", 9h, 5s },
        { "ten hours", 10h, 5s },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new key and a new start each round, so each update is a change that replaces the
        // pending timer.
        notifier.update(runningEntry(QStringLiteral("e%1").arg(++n), clock.now().addSecs(-c.runningFor.count())));
        EXPECT_EQ(notifier.dueAt(), clock.now().addMSecs(c.dueIn.count()));
        EXPECT_EQ(scheduler.nextDue(), clock.now().addMSecs(c.dueIn.count()));
        EXPECT_EQ(scheduler.pendingCount(), 1) << "scheduling replaces the earlier reminder";
    }
}

TEST_F(ForgottenTimerNotifierTest, TheScheduleFollowsTheEntryAndItsStartOnly)
{
    // Started 1 h and 999 ms ago, so the fire time has a fraction of a second that the key must
    // drop.
    const QDateTime start = clock.now().addMSecs(-3'600'999);
    LocalEntry entry = runningEntry(QStringLiteral("e4711"), start);
    notifier.update(entry);
    const std::optional<QDateTime> due = notifier.dueAt();
    // Fire time 9 h after a start with 999 ms: the key keeps whole seconds, truncated.
    EXPECT_EQ(notifier.scheduledFor(), QStringLiteral("e4711|%1").arg(start.addSecs(32400).toMSecsSinceEpoch() / 1000));

    clock.advance(1min);
    // A minute later and with another field changed, but the key and start are the same: the
    // pending timer keeps its original due time and is not recomputed from the new now.
    entry.notes = QStringLiteral("reported again after another change");
    notifier.update(entry);
    EXPECT_EQ(notifier.dueAt(), due) << "the same entry and start schedule nothing new";
    EXPECT_EQ(scheduler.pendingCount(), 1);

    // Moving the start by 40 s changes the key and replaces the timer, now due at start + 40 +
    // 32400 s.
    entry.runningSince = start.addSecs(40);
    notifier.update(entry);
    EXPECT_EQ(notifier.dueAt(), start.addSecs(40 + 32400));
    EXPECT_EQ(scheduler.pendingCount(), 1);

    // nullopt means no entry, so the schedule and its timer are dropped.
    notifier.update(std::nullopt);
    EXPECT_EQ(notifier.scheduledFor(), std::nullopt);
    EXPECT_EQ(notifier.dueAt(), std::nullopt);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // A locked entry without runningSince is not running. Neither it nor the following nullopt may
    // lead to a reminder, even 10 h on, or to a close request.
    entry.isLocked = true;
    entry.runningSince.reset();
    notifier.update(entry);
    notifier.update(std::nullopt);
    scheduler.advance(10h);
    test::pump(100ms);
    EXPECT_TRUE(server.shown.empty());
    EXPECT_TRUE(server.closed.empty()) << "withdrawing a reminder that was never shown asks the server nothing";
}

TEST_F(ForgottenTimerNotifierTest, OnlyTheStopActionOfOurOwnNotificationStopsTheTimer)
{
    // Ten hours in, so the reminder is already overdue and fires at the 5-second floor.
    const uint id = showReminder(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-10 * 3600)));
    ASSERT_NE(id, 0u);

    // The same signal sent through sendForgedSignal rather than emitted by the server; the test
    // expects it not to stop the timer.
    server.sendForgedSignal(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"),
        { id, QStringLiteral("STOP_TIMER") });
    // A wrong id, the keep action and the default action must all be ignored, leaving only the
    // last signal to count.
    server.emitActionInvoked(id + 1, QStringLiteral("STOP_TIMER"));
    server.emitActionInvoked(id, QStringLiteral("KEEP_TIMER"));
    server.emitActionInvoked(id, QStringLiteral("default"));
    server.emitActionInvoked(id, QStringLiteral("STOP_TIMER"));
    // Signals of one sender arrive in order: once the last has stopped the timer, the others are in.
    ASSERT_TRUE(test::waitUntil([&] { return stops >= 1; }));
    // Gives late signals, such as the forged copy, time to arrive before stops is checked.
    test::pump(50ms);
    EXPECT_EQ(stops, 1);
}

TEST_F(ForgottenTimerNotifierTest, AWithdrawnReminderIsClosedAndItsActionsIgnored)
{
    const uint first = showReminder(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-10 * 3600)));
    // Withdrawing a reminder that was shown makes the notifier ask the server to close it by its
    // id.
    notifier.update(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return server.closed == std::vector<uint> { first }; }));

    const uint second = showReminder(runningEntry(QStringLiteral("e2"), clock.now().addSecs(-10 * 3600)));
    ASSERT_NE(second, first);
    // The first id belongs to a withdrawn reminder, so only the second's stop action may count.
    server.emitActionInvoked(first, QStringLiteral("STOP_TIMER"));
    server.emitActionInvoked(second, QStringLiteral("STOP_TIMER"));
    ASSERT_TRUE(test::waitUntil([&] { return stops >= 1; }));
    test::pump(50ms);
    EXPECT_EQ(stops, 1);

    // Replaced by another running entry: the shown reminder belongs to the old one.
    notifier.update(runningEntry(QStringLiteral("e3"), clock.now()));
    // Both ids closed, in the order they were shown.
    EXPECT_TRUE(test::waitUntil([&] { return server.closed == std::vector<uint> { first, second }; }));
}

TEST_F(ForgottenTimerNotifierTest, AReminderClosedByTheUserIsNotClosedAgain)
{
    const uint id = showReminder(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-10 * 3600)));
    // In the notification spec, reason 2 means dismissed by the user. After it, the late stop
    // action must be ignored, and withdrawing the reminder must not close it again.
    server.emitNotificationClosed(id, 2);
    server.emitActionInvoked(id, QStringLiteral("STOP_TIMER"));
    test::pump(200ms);
    EXPECT_EQ(stops, 0) << "an action for a notification already closed";
    notifier.update(std::nullopt);
    test::pump(100ms);
    EXPECT_TRUE(server.closed.empty());
}

TEST_F(ForgottenTimerNotifierTest, AReminderStoppedWhileTheServerWasShowingItIsClosed)
{
    notifier.update(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-10 * 3600)));
    // Ten hours in, the reminder is due after the 5-second floor, so this starts the Notify call
    // whose reply has not yet arrived.
    scheduler.advance(5s);
    // The show is on its way to the server; the timer stops before the answer is in.
    notifier.update(std::nullopt);
    // The close can only be sent once Notify's reply gives the id, and it must name that very
    // notification.
    ASSERT_TRUE(test::waitUntil([&] { return server.shown.size() == 1 && server.closed.size() == 1; }));
    EXPECT_EQ(server.closed.front(), server.shown.front().id);
}

TEST_F(ForgottenTimerNotifierTest, WithoutANotificationServerTheReminderIsDroppedQuietly)
{
    // A bus name that nobody owns, so showing the reminder fails; the notifier must still clear
    // its schedule afterwards.
    ForgottenTimerNotifier lonely { clock.clock(), scheduler, sleep, QDBusConnection::sessionBus(),
        QStringLiteral("org.quillmoor.test.NobodyHere") };
    lonely.update(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-10 * 3600)));
    scheduler.advance(5s);
    test::pump(200ms);
    lonely.update(std::nullopt);
    EXPECT_EQ(lonely.scheduledFor(), std::nullopt);
}

namespace {

// Timers that never run by themselves: a timer stands still while the machine sleeps, so only
// the test decides when one fires.
class HeldScheduler final : public Scheduler {
public:
    // A timer's delay and action as the notifier handed them in; cancelled turns true when the
    // notifier drops the timer's handle.
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> action;
        bool cancelled = false;
    };

    std::unique_ptr<ScheduledTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) override
    {
        // Shared by armed and the handle, so a test can still read a cancelled timer's record.
        auto timer = std::make_shared<Timer>(Timer { delay, std::move(action) });
        armed.push_back(timer);
        return std::make_unique<Handle>(timer);
    }
    std::unique_ptr<ScheduledTimer> repeating(std::chrono::milliseconds interval, std::function<void()> action) override
    {
        // Held like a single shot: these timers only ever run when a test calls action.
        return singleShot(interval, std::move(action));
    }

    // The timers armed and not yet cancelled; the tests expect exactly one, the notifier's current
    // reminder.
    std::vector<std::shared_ptr<Timer>> live() const
    {
        std::vector<std::shared_ptr<Timer>> result;
        for (const auto& timer : armed) {
            if (!timer->cancelled)
                result.push_back(timer);
        }
        return result;
    }

    std::vector<std::shared_ptr<Timer>> armed;

private:
    class Handle final : public ScheduledTimer {
    public:
        explicit Handle(std::shared_ptr<Timer> timer)
            : m_timer(std::move(timer))
        {
        }
        // Destroying the handle is how the notifier cancels; the record stays in armed, marked
        // cancelled.
        ~Handle() override { m_timer->cancelled = true; }

    private:
        std::shared_ptr<Timer> m_timer;
    };
};

} // namespace

TEST_F(ForgottenTimerNotifierTest, AfterAWakeTheReminderIsSetAgainFromTheWallClock)
{
    HeldScheduler held;
    ForgottenTimerNotifier sleeper { clock.clock(), held, sleep, QDBusConnection::sessionBus(), server.serviceName() };
    sleeper.update(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-3600)));
    ASSERT_EQ(held.live().size(), 1u);
    // Started an hour ago, so 9 h − 1 h = 8 h remain.
    EXPECT_EQ(held.live().front()->delay, 8h);

    sleep->sleep();
    // Five hours pass asleep, and the held timer does not run. On wake the delay is worked out
    // again from the wall clock: 9 h − 1 h − 5 h = 3 h.
    clock.advance(5h);
    sleep->wake();
    ASSERT_EQ(held.live().size(), 1u);
    EXPECT_EQ(held.live().front()->delay, 3h) << "the time slept counts toward the reminder";

    sleep->sleep();
    // Four more hours make 10 h since the start, past due, so the new delay is 0 rather than
    // negative.
    clock.advance(4h);
    sleep->wake();
    ASSERT_EQ(held.live().size(), 1u);
    EXPECT_EQ(held.live().front()->delay, 0ms) << "due during the sleep: shown right after the wake";
    // Calls the action by hand, as a running scheduler would, which shows the reminder.
    held.live().front()->action();
    EXPECT_TRUE(test::waitUntil([&] { return server.shown.size() == 1; }));
}

TEST_F(ForgottenTimerNotifierTest, ATimerThatFiresBeforeTheWallClockTimeWaitsOutTheRest)
{
    HeldScheduler held;
    ForgottenTimerNotifier early { clock.clock(), held, sleep, QDBusConnection::sessionBus(), server.serviceName() };
    early.update(runningEntry(QStringLiteral("e1"), clock.now().addSecs(-3600)));
    // The 8-hour timer fires when the wall clock shows 8 h since the start (1 h before plus 7 h),
    // still 1 h short of the nine-hour mark.
    clock.advance(7h);
    held.live().front()->action();
    // Firing early arms one new timer for the missing hour and shows nothing yet.
    ASSERT_EQ(held.live().size(), 1u);
    EXPECT_EQ(held.live().front()->delay, 1h);
    test::pump(50ms);
    EXPECT_TRUE(server.shown.empty());
}

TEST(RecordingNotifier, RecordsTheTitleAndTheNineHourMarkWithoutAnyFloor)
{
    // A fixed UTC start, so fire times compare exactly.
    const QDateTime start(QDate(2025, 11, 19), QTime(0, 30), Qt::UTC);
    RecordingNotifier notifier;
    int stops = 0;
    QObject::connect(&notifier, &ForgottenTimerNotifying::stopRequested, [&] { ++stops; });

    notifier.update(runningEntry(QStringLiteral("e1"), start));
    EXPECT_EQ(notifier.scheduled,
        (RecordingNotifier::Reminder { QStringLiteral("Still working on Acme?"), start.addSecs(32400) }));

    // The same entry with runningSince cleared counts as stopped, so nothing is scheduled.
    LocalEntry stopped = runningEntry(QStringLiteral("e1"), start);
    stopped.runningSince.reset();
    notifier.update(stopped);
    EXPECT_EQ(notifier.scheduled, std::nullopt);

    // A start a year ago gives a fire time far in the past, which tests that there is no 5-second
    // floor.
    notifier.update(runningEntry(QStringLiteral("e2"), start.addYears(-1)));
    EXPECT_EQ(notifier.scheduled->fireAt, start.addYears(-1).addSecs(32400)) << "a fire time long past stays as it is";
    notifier.update(std::nullopt);
    EXPECT_EQ(notifier.scheduled, std::nullopt);
    EXPECT_EQ(stops, 0);
}
