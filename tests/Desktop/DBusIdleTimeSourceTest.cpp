/*
 * Uses fake mutter and screen-saver services on the session bus to check DBusIdleTimeSource. The
 * fakes count calls and can be made to fail. The tests cover the choice of service in list order,
 * reads that return the last answer aged while asking for the next one, giving up when nothing
 * answers, and reading zero while the chosen service fails. The fakes live in the fixture, so
 * per-case state is reset by hand.
 */
#include "Desktop/DBusIdleTimeSource.h"
#include "FakeIdleTimeServices.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

using Service = DBusIdleTimeSource::Service;

// Keeps everything else about the real service description and swaps in the bus name the fake
// registered.
Service at(Service service, const QString& name)
{
    service.name = name;
    return service;
}

class DBusIdleTimeSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every fake and every source here uses the session bus.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "needs a D-Bus session bus (scripts/test starts one)";
        ASSERT_TRUE(mutter.isRegistered());
        ASSERT_TRUE(screenSaver.isRegistered());
    }

    // The fakes' own bus names are used, so the source talks to them and not to a real desktop.
    Service mutterService() const { return at(Service::mutterIdleMonitor(), mutter.serviceName()); }
    Service screenSaverService() const { return at(Service::screenSaver(), screenSaver.serviceName()); }

    test::FakeMutterIdleMonitor mutter;
    test::FakeScreenSaver screenSaver;
};

} // namespace

TEST_F(DBusIdleTimeSourceTest, ChoosesTheFirstServiceThatAnswers)
{
    // No process owns this name, which is how the absent-mutter case is made.
    const Service nobody = at(Service::mutterIdleMonitor(), QStringLiteral("org.quillmoor.test.NoIdleMonitorHere"));
    struct Case {
        const char* name;
        bool mutterOnBus;
        bool mutterBroken;
        bool mutterChosen;
    };
    for (const Case& c : { Case { "mutter answers", true, false, true }, Case { "mutter absent", false, false, false },
             Case { "mutter fails", true, true, false } }) {
        SCOPED_TRACE(c.name);
        mutter.broken = c.mutterBroken;
        // The fakes are shared by all three cases, so their counters and answers are reset for
        // each case.
        mutter.calls = screenSaver.calls = 0;
        mutter.idleMs = 4000;
        screenSaver.idleMs = 9000;
        DBusIdleTimeSource source(
            QDBusConnection::sessionBus(), { c.mutterOnBus ? mutterService() : nobody, screenSaverService() });
        ASSERT_TRUE(test::waitUntil([&] { return source.chosen().has_value(); }));
        EXPECT_EQ(*source.chosen(), c.mutterChosen ? mutterService() : screenSaverService());
        // The screen saver is asked exactly once when mutter is not chosen, and never when it is.
        EXPECT_EQ(screenSaver.calls, c.mutterChosen ? 0 : 1)
            << "the screen saver is asked only when mutter doesn't answer";
        // 4000 ms or 9000 ms must come out as 4 s or 9 s. The 0.5 s margin allows for the answer's
        // aging.
        EXPECT_NEAR(source.idleSeconds(), c.mutterChosen ? 4.0 : 9.0, 0.5) << "milliseconds from either service";
        // The read asked again: let that call end before the next case counts.
        test::pump(50ms);
    }
}

TEST_F(DBusIdleTimeSourceTest, EachReadGivesTheLastAnswerAgedAndAsksForTheNext)
{
    mutter.idleMs = 5000;
    DBusIdleTimeSource source(QDBusConnection::sessionBus(), { mutterService() });
    // The first answer comes back asynchronously, so a read made at once sees zero.
    EXPECT_EQ(source.idleSeconds(), 0) << "nothing known before the first answer";
    ASSERT_TRUE(test::waitUntil([&] { return source.chosen().has_value(); }));

    test::pump(300ms);
    const double aged = source.idleSeconds();
    // 5000 ms plus the 300 ms pump: the answer is aged by the time since it arrived.
    EXPECT_GE(aged, 5.3) << "the answer still names the instant of the last input";
    EXPECT_LT(aged, 6.0);

    // The first call was made at construction and the read above made the second.
    ASSERT_TRUE(test::waitUntil([&] { return mutter.calls == 2; }));
    test::pump(50ms);

    // Input came: this read still gives the old answer, the next one the new.
    mutter.idleMs = 20;
    // The fake changed, but this read returns the cached answer (still over 5 s) and sends the
    // third call.
    EXPECT_GE(source.idleSeconds(), 5.0);
    ASSERT_TRUE(test::waitUntil([&] { return mutter.calls == 3; }));
    test::pump(50ms);
    // The third answer, 20 ms, now stands.
    EXPECT_LT(source.idleSeconds(), 0.5);
}

TEST_F(DBusIdleTimeSourceTest, WhenNothingAnswersIdleTimeStaysZeroAndNothingIsAskedAgain)
{
    mutter.broken = true;
    screenSaver.broken = true;
    DBusIdleTimeSource source(QDBusConnection::sessionBus(), { mutterService(), screenSaverService() });
    // The source gives up after each service has failed once.
    ASSERT_TRUE(test::waitUntil([&] { return source.hasGivenUp(); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(source.idleSeconds(), 0);
    test::pump(100ms);
    // Neither failed service is asked again, not even after the reads above.
    EXPECT_EQ(mutter.calls, 1);
    EXPECT_EQ(screenSaver.calls, 1);
    EXPECT_FALSE(source.chosen().has_value());

    // A bus address that cannot be reached leaves a disconnected connection, and the source gives
    // up at once without waiting.
    DBusIdleTimeSource noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
        { mutterService() });
    EXPECT_TRUE(noBus.hasGivenUp());
    EXPECT_EQ(noBus.idleSeconds(), 0);
    // Releases the named connection made above.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST_F(DBusIdleTimeSourceTest, AServiceThatStopsAnsweringReadsZeroUntilItAnswersAgain)
{
    // 700,000 ms, so 700 s.
    mutter.idleMs = 700'000;
    DBusIdleTimeSource source(QDBusConnection::sessionBus(), { mutterService(), screenSaverService() });
    ASSERT_TRUE(test::waitUntil([&] { return source.chosen().has_value(); }));
    EXPECT_GE(source.idleSeconds(), 700);

    // An old answer left to grow would invent an absence.
    mutter.broken = true;
    // The read at the earlier check sent the second call, which the now-broken fake fails.
    ASSERT_TRUE(test::waitUntil([&] { return mutter.calls == 2; }));
    test::pump(50ms);
    // After a failed call the read is zero, not the 700 s answer left to age.
    EXPECT_EQ(source.idleSeconds(), 0);
    EXPECT_EQ(*source.chosen(), mutterService()) << "the choice made at start stays";
    // A failure does not move the source on to the next service.
    EXPECT_EQ(screenSaver.calls, 0);

    mutter.broken = false;
    // The zero read sent a third call, so a failing service is still asked on each read and
    // recovers once it answers.
    ASSERT_TRUE(test::waitUntil([&] { return mutter.calls == 3; }));
    test::pump(50ms);
    EXPECT_GE(source.idleSeconds(), 700);
}
