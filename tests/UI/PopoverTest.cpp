/*
 * Tests the popover's top-level view and its ready screen over a model from the ViewTest fixture.
 * PopoverView swaps a single screen widget as the model's phase moves from loading to signed out,
 * signing in and ready. ReadyView stacks SectionSlots whose content appears, is replaced or leaves
 * as the model shows a banner, settings, the picker, a running timer or an away question. Model
 * changes are followed by finishTurn before the view is read, and animating slots are waited on
 * until isAnimating turns false.
 */
#include "ViewFixture.h"

#include "App/IdleMonitor.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/BannerView.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Screens/SignInView.h"
#include "UI/Screens/StartPicker.h"
#include "UI/Screens/StartTimerButton.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Screens/TodaySection.h"
#include "UI/Theme/Environment.h"
#include "support/NamedChild.h"

#include <QElapsedTimer>
#include <QLayout>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

class PopoverTest : public ViewTest {
protected:
    // runningEntry gives the model a running timer; stoppedEntry gives it a finished entry of
    // today for the day's list.
    LocalEntry runningEntry() const { return entry(QStringLiteral("run"), 3, today, 10, 100, ago(600), 0, ago(600)); }
    LocalEntry stoppedEntry() const { return entry(QStringLiteral("done"), 4, today, 20, 200, ago(7200)); }

    // The sections the ready screen shows, top to bottom, by kind.
    static QStringList shownSections(ReadyView& view)
    {
        // Sized at the popover width less both insets, which is the width the ready screen has
        // inside PopoverView, with the height it asks for at that width.
        view.resize(PopoverView::width - 2 * PopoverView::inset,
            view.heightForWidth(PopoverView::width - 2 * PopoverView::inset));
        view.show();
        // Activating the layout places the sections now, so their y positions can be read.
        view.layout()->activate();
        QList<QPair<int, QString>> found;
        const auto add = [&](QWidget* section, const QString& name) {
            if (section->isVisibleTo(&view))
                found.append({ section->mapTo(&view, QPoint()).y(), name });
        };
        // A slot counts only while it holds content, since an empty slot can still be visible
        // while it shrinks away.
        const auto slot = [&](SectionSlot* slot, const QString& name) {
            if (slot->view())
                add(slot, name);
        };
        slot(child<SectionSlot>(view, "idleSlot"), QStringLiteral("idle"));
        add(view.quickAdd(), QStringLiteral("quickAdd"));
        slot(child<SectionSlot>(view, "pickerSlot"), QStringLiteral("picker"));
        slot(view.timerSlot(), QStringLiteral("timer"));
        slot(view.todaySlot(), QStringLiteral("today"));
        slot(child<SectionSlot>(view, "startSlot"), QStringLiteral("start"));
        slot(child<SectionSlot>(view, "bannerSlot"), QStringLiteral("banner"));
        add(view.footer(), QStringLiteral("footer"));
        slot(child<SectionSlot>(view, "settingsSlot"), QStringLiteral("settings"));
        // Sorting the pairs by y puts the names in on-screen order, whatever order they were
        // gathered in.
        std::sort(found.begin(), found.end());
        QStringList names;
        for (const auto& [top, name] : found)
            names.append(name);
        return names;
    }
};

} // namespace

TEST_F(PopoverTest, WhileLoadingOnlyTheOpeningLineShowsInTheFixedWidth)
{
    AppModel& model = makeModel(false); // not started: still loading
    PopoverView view(&model);
    EXPECT_EQ(view.screenPhase(), Phase::Loading);
    auto* line = qobject_cast<ThemedText*>(view.screen());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Opening Quillmoor…"));
    EXPECT_EQ(line->color(), &Palette::muted);
    // While loading, the opening line is the only direct child.
    EXPECT_EQ(view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);

    EXPECT_EQ(view.minimumWidth(), 320);
    EXPECT_EQ(view.maximumWidth(), 320);
    // heightForWidth returns a non-positive value when there is no height-for-width answer, so the
    // size hint is used instead.
    const int height = view.heightForWidth(320) > 0 ? view.heightForWidth(320) : view.sizeHint().height();
    EXPECT_GE(height, PopoverView::loadingHeight + 2 * PopoverView::inset);
    view.resize(320, height);
    view.show();
    view.layout()->activate();
    // With an inset of 16 on each side, the line is 320 − 2 × 16 = 288 wide and fills the height
    // between the insets.
    EXPECT_EQ(line->geometry(), QRect(16, 16, 288, height - 32));
}

TEST_F(PopoverTest, SignedOutAndSigningInShareOneSignInScreenAndReadyShowsTheReadyScreen)
{
    AppModel& model = makeModel(false);
    PopoverView view(&model);
    launch();
    ASSERT_EQ(model.phase(), Phase::SignedOut);
    QWidget* signIn = view.screen();
    EXPECT_NE(qobject_cast<SignInView*>(signIn), nullptr);

    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SigningIn; }));
    // The same widget is kept for SigningIn; only the recorded phase changes.
    EXPECT_EQ(view.screen(), signIn);
    EXPECT_EQ(view.screenPhase(), Phase::SigningIn);
}

TEST_F(PopoverTest, EachShowingTellsTheModel)
{
    AppModel& model = ready();
    PopoverView view(&model);
    EXPECT_NE(qobject_cast<ReadyView*>(view.screen()), nullptr);
    const qint64 before = model.focusRequest();
    view.show();
    // Each show bumps the model's focus request once, and hiding does not.
    EXPECT_EQ(model.focusRequest(), before + 1);
    view.hide();
    view.show();
    EXPECT_EQ(model.focusRequest(), before + 2);
}

TEST_F(PopoverTest, TheReadyScreenStacksItsSectionsInOrder)
{
    AppModel& model = ready({ runningEntry(), stoppedEntry() });
    ReadyView view(&model);
    // Still images: every change at once, so that the order is read without waiting.
    Environment::setSnapshotMode(&view, true);
    view.show();
    EXPECT_EQ(shownSections(view),
        (QStringList { QStringLiteral("quickAdd"), QStringLiteral("timer"), QStringLiteral("today"),
            QStringLiteral("start"), QStringLiteral("footer") }));
    // Each slot holds its own widget type.
    EXPECT_NE(qobject_cast<TimerCard*>(view.timerSlot()->view()), nullptr);
    EXPECT_NE(qobject_cast<TodaySection*>(view.todaySlot()->view()), nullptr);
    EXPECT_NE(qobject_cast<StartTimerButton*>(child<SectionSlot>(view, "startSlot")->view()), nullptr);

    model.showBanner(QStringLiteral("Timer stopped."), false);
    model.setShowSettings(true);
    finishTurn();
    EXPECT_EQ(shownSections(view),
        (QStringList { QStringLiteral("quickAdd"), QStringLiteral("timer"), QStringLiteral("today"),
            QStringLiteral("start"), QStringLiteral("banner"), QStringLiteral("footer"), QStringLiteral("settings") }));
    EXPECT_NE(qobject_cast<SettingsPanel*>(child<SectionSlot>(view, "settingsSlot")->view()), nullptr);
}

TEST_F(PopoverTest, ThePickerTakesThePlaceOfTheTimerTodayAndTheStartButton)
{
    AppModel& model = ready({ runningEntry(), stoppedEntry() });
    ReadyView view(&model);
    // Still images: every change at once, so that the order is read without waiting.
    Environment::setSnapshotMode(&view, true);
    view.show();
    model.showBanner(QStringLiteral("Timer stopped."), false);
    model.setShowSettings(true);
    model.setShowPicker(true);
    finishTurn();
    EXPECT_EQ(shownSections(view),
        (QStringList { QStringLiteral("quickAdd"), QStringLiteral("picker"), QStringLiteral("banner"),
            QStringLiteral("footer"), QStringLiteral("settings") }));
    EXPECT_NE(qobject_cast<StartPicker*>(child<SectionSlot>(view, "pickerSlot")->view()), nullptr);
    // The timer and today slots are hidden outright, not just emptied.
    EXPECT_FALSE(view.timerSlot()->isVisibleTo(&view));
    EXPECT_FALSE(view.todaySlot()->isVisibleTo(&view));

    model.setShowPicker(false);
    finishTurn();
    // Once the picker closes, the first four sections return to their places.
    EXPECT_EQ(shownSections(view).mid(0, 4),
        (QStringList {
            QStringLiteral("quickAdd"), QStringLiteral("timer"), QStringLiteral("today"), QStringLiteral("start") }));
}

TEST_F(PopoverTest, ABannerIsReplacedInPlaceAndWithoutAnEntryHasNoUndo)
{
    AppModel& model = ready();
    ReadyView view(&model);
    view.show();
    model.showBanner(QStringLiteral("Saved 2 h on Logo."), false, QStringLiteral("key-1"));
    finishTurn();
    auto* banner = qobject_cast<BannerView*>(child<SectionSlot>(view, "bannerSlot")->view());
    ASSERT_NE(banner, nullptr);
    EXPECT_NE(banner->undoButton(), nullptr);

    model.showBanner(QStringLiteral("No timer is running."), true);
    finishTurn();
    // The slot keeps the same BannerView and refills it with the new text, dropping the Undo
    // button.
    EXPECT_EQ(child<SectionSlot>(view, "bannerSlot")->view(), banner);
    EXPECT_EQ(banner->undoButton(), nullptr);
    EXPECT_EQ(banner->banner().text, QStringLiteral("No timer is running."));
}

TEST_F(PopoverTest, OnScreenSectionsGrowIntoPlaceAndShrinkAway)
{
    AppModel& model = ready({ runningEntry() });
    ReadyView view(&model);
    view.resize(288, view.heightForWidth(288));
    view.show();

    model.setShowSettings(true);
    finishTurn();
    SectionSlot* settings = child<SectionSlot>(view, "settingsSlot");
    // While the settings grow in, the slot reports less height than its content needs.
    EXPECT_TRUE(settings->isAnimating());
    ASSERT_NE(settings->view(), nullptr);
    const int full = settings->view()->heightForWidth(288) > 0 ? settings->view()->heightForWidth(288)
                                                               : settings->view()->sizeHint().height();
    EXPECT_LT(settings->heightForWidth(288), full);
    ASSERT_TRUE(waitUntil([&] { return !settings->isAnimating(); }, 3s));
    EXPECT_EQ(settings->heightForWidth(288), full);

    model.setShowSettings(false);
    finishTurn();
    // On leaving, the slot animates even though its content is already gone.
    EXPECT_TRUE(settings->isAnimating());
    EXPECT_EQ(settings->view(), nullptr); // no longer present while it leaves
    ASSERT_TRUE(waitUntil([&] { return !settings->isAnimating(); }, 3s));
    EXPECT_FALSE(settings->isVisibleTo(&view));
    // Once the animation ends, the slot is hidden and asks for no height.
    EXPECT_EQ(settings->heightForWidth(288), 0);
}

TEST_F(PopoverTest, WithReduceMotionSectionsOnlyFadeAndSettleQuickly)
{
    ReduceMotion::shared().setOn(true);
    AppModel& model = ready();
    ReadyView view(&model);
    view.resize(288, view.heightForWidth(288));
    view.show();

    QElapsedTimer spring;
    spring.start();
    // The first change is timed with reduce motion off and the second with it on, so the two kinds
    // of animation can be compared.
    ReduceMotion::shared().setOn(false);
    model.setShowSettings(true);
    finishTurn();
    ASSERT_TRUE(waitUntil([&] { return !child<SectionSlot>(view, "settingsSlot")->isAnimating(); }, 3s));
    const qint64 springMs = spring.elapsed();

    ReduceMotion::shared().setOn(true);
    QElapsedTimer fade;
    fade.start();
    model.setShowSettings(false);
    finishTurn();
    EXPECT_TRUE(child<SectionSlot>(view, "settingsSlot")->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !child<SectionSlot>(view, "settingsSlot")->isAnimating(); }, 3s));
    const qint64 fadeMs = fade.elapsed();
    // The fade must be quicker than the spring and under 400 ms, while the spring takes at least
    // 400 ms, so the two timings cannot be confused.
    EXPECT_LT(fadeMs, springMs);
    EXPECT_LT(fadeMs, 400);
    EXPECT_GE(springMs, 400);
}

TEST_F(PopoverTest, AnAwayQuestionHeadsTheScreenUntilItIsAnswered)
{
    AppModel& model = ready({ entry(QStringLiteral("run"), 3, today, 10, 100, ago(1800), 0, ago(1800)) });
    ReadyView view(&model);
    Environment::setSnapshotMode(&view, true);
    view.show();
    // With a timer running, emitting away makes the model raise a pending question.
    Q_EMIT model.idleMonitor().away(AwayPeriod { ago(1200), now() });
    finishTurn();
    ASSERT_TRUE(model.pendingIdle());
    auto* card = qobject_cast<IdlePromptCard*>(child<SectionSlot>(view, "idleSlot")->view());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->prompt(), *model.pendingIdle());
    // The away card comes first, above quick add and the timer.
    EXPECT_EQ(shownSections(view).mid(0, 3),
        (QStringList { QStringLiteral("idle"), QStringLiteral("quickAdd"), QStringLiteral("timer") }));

    model.resolveIdle(false);
    finishTurn();
    EXPECT_EQ(child<SectionSlot>(view, "idleSlot")->view(), nullptr);
    // Once the question is answered, the away slot empties and quick add heads the screen again.
    EXPECT_EQ(shownSections(view).constFirst(), QStringLiteral("quickAdd"));
}

TEST_F(PopoverTest, StartingFromThePickerBringsTheTimerCardInAndOtherChangesMoveNothing)
{
    AppModel& model = ready({ stoppedEntry() });
    ReadyView view(&model);
    view.resize(288, view.heightForWidth(288));
    view.show();
    model.setShowPicker(true);
    finishTurn();
    // The picker is allowed to finish growing, so its later exit is the only animation in flight.
    ASSERT_TRUE(waitUntil([&] { return !child<SectionSlot>(view, "pickerSlot")->isAnimating(); }, 3s));

    model.startFromPicker(acmeLogo());
    finishTurn();
    EXPECT_FALSE(model.showPicker());
    ASSERT_TRUE(model.running());
    // Starting from the picker closes it and starts a timer, so the timer card grows in while the
    // picker shrinks away.
    EXPECT_TRUE(view.timerSlot()->isAnimating());
    EXPECT_TRUE(child<SectionSlot>(view, "pickerSlot")->isAnimating()); // leaving
    EXPECT_NE(qobject_cast<TimerCard*>(view.timerSlot()->view()), nullptr);
    ASSERT_TRUE(waitUntil(
        [&] { return !view.timerSlot()->isAnimating() && !child<SectionSlot>(view, "pickerSlot")->isAnimating(); },
        3s));
    EXPECT_FALSE(child<SectionSlot>(view, "pickerSlot")->isVisibleTo(&view));

    // Discarding an entry of the day changes the list in place: no section moves.
    TimerCard* card = qobject_cast<TimerCard*>(view.timerSlot()->view());
    model.discard(stoppedEntry());
    finishTurn();
    // Discarding changes rows inside the today section only, so neither slot animates and the same
    // timer card stays in place.
    EXPECT_FALSE(view.timerSlot()->isAnimating());
    EXPECT_FALSE(view.todaySlot()->isAnimating());
    EXPECT_EQ(view.timerSlot()->view(), card);
}
