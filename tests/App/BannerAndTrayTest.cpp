#include "ModelFixtures.h"

#include <QSignalSpy>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

using Banners = ModelTest;

class Tray : public ModelTest {
protected:
    // Launches signed in with one entry of today whose timer has `elapsed` seconds, `logged` of them
    // from earlier runs.
    AppModel& launchRunning(qint64 elapsed, qint64 logged = 0, bool systemIntegration = true)
    {
        PersistedState state;
        state.entries = { entry(
            QStringLiteral("run"), 3, QStringLiteral("2025-11-19"), 10, 100, now(), logged, now().addSecs(-elapsed)) };
        saveState(state);
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(systemIntegration);
        launch();
        return model;
    }
};

} // namespace

TEST_F(Banners, ANewBannerReplacesTheOldOneAndOnlyItsOwnCountdownClearsIt)
{
    AppModel& model = makeModel(true);
    model.showBanner(QStringLiteral("Saved 2 h on Logo, yesterday."), false, QStringLiteral("KEY"));
    ASSERT_TRUE(model.banner());
    const Banner first = *model.banner();
    EXPECT_EQ(first.text, u"Saved 2 h on Logo, yesterday.");
    EXPECT_FALSE(first.isError);
    EXPECT_EQ(first.undoEntryKey, QStringLiteral("KEY"));

    m_services.scheduler->advance(3s);
    // The same text again is a new banner: a different id, a new countdown.
    model.showBanner(first.text, false);
    ASSERT_TRUE(model.banner());
    EXPECT_NE(model.banner()->id, first.id);
    EXPECT_FALSE(model.banner()->undoEntryKey);

    m_services.scheduler->advance(5900ms); // 8.9 s after the first, 5.9 s after the second
    EXPECT_TRUE(model.banner());
    m_services.scheduler->advance(100ms);
    EXPECT_FALSE(model.banner());
    EXPECT_EQ(m_services.scheduler->pendingCount(), 0);
}

TEST_F(Banners, AnErrorStaysEightSecondsAConfirmationSix)
{
    AppModel& model = makeModel(true);
    for (const bool isError : { true, false }) {
        QSignalSpy changes(&model, &AppModel::bannerChanged);
        model.showBanner(QStringLiteral("Something"), isError);
        const auto shown = isError ? 8000ms : 6000ms;
        m_services.scheduler->advance(shown - 1ms);
        EXPECT_TRUE(model.banner()) << isError;
        m_services.scheduler->advance(1ms);
        EXPECT_FALSE(model.banner()) << isError;
        EXPECT_EQ(changes.count(), 2);
    }
}

TEST_F(Banners, WithoutSystemIntegrationABannerStaysUntilReplaced)
{
    AppModel& model = makeModel(false);
    model.showBanner(QStringLiteral("Timer stopped."), false);
    EXPECT_EQ(m_services.scheduler->pendingCount(), 0);
    m_services.scheduler->advance(1h);
    ASSERT_TRUE(model.banner());
    model.showBanner(QStringLiteral("No timer is running."), true);
    EXPECT_EQ(model.banner()->text, u"No timer is running.");
    EXPECT_TRUE(model.banner()->isError);
}

TEST_F(Banners, TheCountdownDoesNothingOnceTheModelIsGone)
{
    makeModel(true).showBanner(QStringLiteral("Timer stopped."), false);
    m_model.reset();
    EXPECT_EQ(m_services.scheduler->pendingCount(), 0);
    m_services.scheduler->advance(10s);
}

TEST_F(Tray, ShowsCompletedMinutesAndTicksJustAfterEachMinute)
{
    AppModel& model = launchRunning(59);
    const QDateTime launched = now();
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:00"));
    // 0.2 s after the elapsed time reaches a minute.
    EXPECT_EQ(m_services.scheduler->nextDue(), launched.addMSecs(1200));
    QSignalSpy changes(&model, &AppModel::menuBarTextChanged);

    m_services.scheduler->advance(1199ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:00"));
    m_services.scheduler->advance(1ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:01"));
    // Each tick aims 0.2 s past the next whole minute of the elapsed whole seconds, so the lag
    // creeps up by 0.2 s a minute and falls back once it reaches a second.
    m_services.scheduler->advance(60199ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:01"));
    m_services.scheduler->advance(1ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:02"));
    EXPECT_EQ(now(), launched.addMSecs(61400));

    m_services.scheduler->advance(std::chrono::seconds(10 * 3600 + 3 * 60 + 1));
    EXPECT_EQ(model.menuBarText(), QStringLiteral("10:05"));
    EXPECT_EQ(changes.count(), 10 * 60 + 5);
    // One minute tick besides the refresh timer and the idle monitor's poll: ticks never pile up.
    EXPECT_EQ(m_services.scheduler->pendingCount(), 3);
}

TEST_F(Tray, AnEntryWithLoggedTimeShowsItAtOnceAndRealignsTheTick)
{
    AppModel& model = launchRunning(1500, 1500);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:25"));
    // The next rewrite comes 0.2 s after 1,560 s of elapsed time.
    m_services.scheduler->advance(60199ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:25"));
    m_services.scheduler->advance(1ms);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:26"));
}

TEST_F(Tray, WithoutSystemIntegrationTheTextIsSetButNeverTicks)
{
    AppModel& model = launchRunning(125, 0, false);
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:02"));
    EXPECT_EQ(m_services.scheduler->pendingCount(), 0);
}

TEST_F(Tray, OutsideTheReadyPhaseThereIsNoTextAndNoTick)
{
    PersistedState state;
    state.entries
        = { entry(QStringLiteral("run"), 3, QStringLiteral("2025-11-19"), 10, 100, now(), 0, now().addSecs(-600)) };
    saveState(state);
    AppModel& model = makeModel(true);
    launch();
    EXPECT_EQ(model.phase(), AppModel::Phase::SignedOut);
    EXPECT_FALSE(model.menuBarText());
    EXPECT_EQ(m_services.scheduler->pendingCount(), 1); // the refresh timer alone
}
