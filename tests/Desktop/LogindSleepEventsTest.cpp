/*
 * Checks LogindSleepEvents against a fake logind on the D-Bus session bus. A watch with a sleep
 * callback takes a delay inhibitor, holds it until that callback has run, releases it so the sleep
 * goes on, and takes a fresh one after each wake. The fixture declares the fake before the events
 * object, since members are built in declaration order and the events object is given the fake's
 * service name. The sleeps and wakes counters are bumped by the callbacks and polled with
 * waitUntil, because the signals are only delivered through the event loop.
 */
#include "Desktop/LogindSleepEvents.h"
#include "FakeLogind.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

class LogindSleepEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "needs a D-Bus session bus (scripts/test starts one)";
        ASSERT_TRUE(logind.isRegistered());
    }

    test::FakeLogind logind;
    LogindSleepEvents events { QDBusConnection::sessionBus(), logind.serviceName() };
    int sleeps = 0;
    int wakes = 0;
};

} // namespace

TEST_F(LogindSleepEventsTest, HoldsADelayInhibitorUntilTheSleepHasBeenReported)
{
    bool heldWhileReporting = false;
    auto watch = events.watch(
        [&] {
            ++sleeps;
            // Sampled inside the sleep callback, so it shows that inhibitor 0 is still held while
            // the report runs and not merely before the signal.
            heldWhileReporting = !logind.released(0);
        },
        [&] { ++wakes; });
    // The inhibitor is asked for asynchronously, so the test waits for it. The four arguments
    // checked are logind's what, who, why and mode, and the mode must be delay.
    ASSERT_TRUE(test::waitUntil([&] { return logind.inhibits.size() == 1; }));
    EXPECT_EQ(logind.inhibits[0].at(0), QStringLiteral("sleep"));
    EXPECT_EQ(logind.inhibits[0].at(1), QStringLiteral("Quillmoor"));
    EXPECT_FALSE(logind.inhibits[0].at(2).isEmpty());
    EXPECT_EQ(logind.inhibits[0].at(3), QStringLiteral("delay"));
    test::pump(100ms);
    EXPECT_FALSE(logind.released(0));

    logind.emitPrepareForSleep(true);
    ASSERT_TRUE(test::waitUntil([&] { return sleeps == 1; }));
    EXPECT_TRUE(heldWhileReporting) << "logind may not put the machine to sleep before the report ran";
    EXPECT_TRUE(test::waitUntil([&] { return logind.released(0); })) << "let go once reported, so the sleep goes on";

    logind.emitPrepareForSleep(false);
    ASSERT_TRUE(test::waitUntil([&] { return wakes == 1; }));
    EXPECT_EQ(sleeps, 1);
    ASSERT_TRUE(test::waitUntil([&] { return logind.inhibits.size() == 2; })) << "a new inhibitor for the next sleep";
    test::pump(100ms);

    // Ending the watch must release the inhibitor taken after the wake and stop any later sleep
    // report.
    watch.reset();
    EXPECT_TRUE(test::waitUntil([&] { return logind.released(1); }));
    logind.emitPrepareForSleep(true);
    test::pump(200ms);
    EXPECT_EQ(sleeps, 1) << "no report after the watch ended";
}

TEST_F(LogindSleepEventsTest, AWatchOnlyForTheWakeHoldsNothingBack)
{
    auto watch = events.watch({}, [&] { ++wakes; });
    logind.emitPrepareForSleep(true);
    logind.emitPrepareForSleep(false);
    ASSERT_TRUE(test::waitUntil([&] { return wakes == 1; }));
    // Without a sleep callback there is nothing to hold the sleep for, so no inhibitor is ever
    // taken.
    EXPECT_TRUE(logind.inhibits.empty());
}

TEST_F(LogindSleepEventsTest, ASleepSignalFromAnotherClientIsIgnored)
{
    auto watch = events.watch([&] { ++sleeps; }, [&] { ++wakes; });
    // The forged signal comes from a sender other than the logind service, so it must not count as
    // a sleep. The real wake that follows shows the watch is still live.
    logind.sendForgedSignal(
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), { true });
    logind.emitPrepareForSleep(false);
    ASSERT_TRUE(test::waitUntil([&] { return wakes == 1; }));
    EXPECT_EQ(sleeps, 0);
}

TEST(LogindSleepEvents, WithoutABusOrWithoutLogindNothingIsReportedAndNothingFails)
{
    int reports = 0;
    LogindSleepEvents noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
        QString::fromLatin1(LogindSleepEvents::serviceName));
    // The connection to a socket path that does not exist is never connected, yet watch must still
    // return a handle that reports nothing.
    auto first = noBus.watch([&] { ++reports; }, [&] { ++reports; });

    LogindSleepEvents noLogind(QDBusConnection::sessionBus(), QStringLiteral("org.quillmoor.test.NoLogindHere"));
    auto second = noLogind.watch([&] { ++reports; }, [&] { ++reports; });
    test::pump(200ms);
    first.reset();
    second.reset();
    EXPECT_EQ(reports, 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}
