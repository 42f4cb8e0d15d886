/*
 * Checks that idle time read from the X server grows while no input arrives and falls back to near
 * zero on pointer motion or a key press, and that an IdleMonitor built on that source reports an
 * away period whose start and end match when input really stopped and resumed. Input is produced
 * with xdotool against the test's X server, and test::pump waits between readings. The fixture
 * needs a live X connection and gives each test a fresh X11IdleTimeSource.
 */
#include "App/IdleMonitor.h"
#include "Desktop/X11Connection.h"
#include "Desktop/X11IdleTimeSource.h"
#include "X11Session.h"
#include "support/FakeSleepEvents.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

class X11IdleTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so without an X server each test fails
        // with this message instead of running against a null connection.
        ASSERT_NE(X11Connection::current(), nullptr) << "needs the X server that scripts/test starts";
    }

    // Moves the pointer somewhere it is not, so the server sees motion.
    void movePointer()
    {
        // Static, so shared by every test in the process: the x coordinate alternates, e.g. step 1
        // gives 100 + 1 * 50 = 150 and step 2 gives 100, so each call lands somewhere other than
        // the last and counts as motion.
        static int step = 0;
        ++step;
        ASSERT_TRUE(test::xdotool(
            { QStringLiteral("mousemove"), QString::number(100 + step % 2 * 50), QStringLiteral("100") }));
    }

    X11IdleTimeSource source;
};

} // namespace

TEST(X11IdleTime, TheLogNamesTheXServerAsTheSource)
{
    test::LogCapture log;
    const X11IdleTimeSource source;
    EXPECT_EQ(log.messages("quillmoor.desktop", QtInfoMsg),
        QStringList {
            QStringLiteral("Idle time comes from the X server's time since the last input (MIT-SCREEN-SAVER)") });
    EXPECT_TRUE(log.messages("quillmoor.desktop").isEmpty());
}

TEST_F(X11IdleTimeTest, IdleSecondsGrowWithoutInputAndInputResetsThem)
{
    movePointer();
    EXPECT_LT(source.idleSeconds(), 0.5);
    test::pump(1500ms);
    const double idle = source.idleSeconds();
    // The 1.4 to 5 second window brackets the 1500 ms wait: the lower bound allows for timer
    // granularity, the upper one catches a reading that never resets.
    EXPECT_GE(idle, 1.4);
    EXPECT_LT(idle, 5);

    movePointer();
    EXPECT_LT(source.idleSeconds(), 0.5) << "pointer motion is input";
    test::pump(1000ms);
    EXPECT_GE(source.idleSeconds(), 0.9);
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    EXPECT_LT(source.idleSeconds(), 0.5) << "a key is input";
}

TEST_F(X11IdleTimeTest, TheMonitorReportsAnAbsenceMeasuredByTheServer)
{
    QtScheduler scheduler;
    auto sleep = std::make_shared<test::FakeSleepEvents>();
    IdleMonitor monitor(systemClock(), scheduler, std::make_shared<X11IdleTimeSource>(), sleep);
    // Low enough that the 1500 ms pause below counts as an absence.
    monitor.threshold = 1;
    std::vector<AwayPeriod> reports;
    QObject::connect(&monitor, &IdleMonitor::away, [&](const AwayPeriod& away) { reports.push_back(away); });
    monitor.start();

    movePointer();
    const QDateTime lastInput = QDateTime::currentDateTimeUtc();
    test::pump(1500ms);
    // Polled by hand so the check does not wait on the scheduler's timing.
    monitor.poll();
    ASSERT_TRUE(monitor.awayStart().has_value());
    // The start is taken from the server's idle time, so it lands near the last input, not at the
    // poll 1.5 s later; 300 ms allows for scheduling.
    EXPECT_LE(std::abs(monitor.awayStart()->msecsTo(lastInput)), 300);

    movePointer();
    const QDateTime back = QDateTime::currentDateTimeUtc();
    // The poll after fresh input closes the period and emits away exactly once, ending near the
    // return and spanning at least the 1.4 s measured above.
    monitor.poll();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_LE(std::abs(reports[0].end.msecsTo(back)), 300);
    EXPECT_GE(reports[0].start.msecsTo(reports[0].end), 1400);
}
