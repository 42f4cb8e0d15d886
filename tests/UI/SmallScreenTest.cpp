/*
 * Tests the popover on the small gallery screen, where the content below the quick-add field
 * overflows and the body scrolls. openPopover builds a ready model from the gallery's catalog and
 * entries plus a running timer. It opens the window at the tray icon within the screen's available
 * area, settles the layout and checks that the scroll bar has range. The helpers then reach into
 * the ReadyView's scroll area to measure where widgets land in its viewport. One test opens the
 * settings both animated and at once; the other scrolls to the end, hides the popover and reopens
 * it.
 */
#include "AccountFixture.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/SectionSlot.h"
#include "UI/Kit/SymbolButton.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Theme/Environment.h"
#include "gallery/GalleryAccounts.h"
#include "support/NamedChild.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// The popover of an account with a long day and a timer, opened from the tray icon of a 1024 × 600
// screen: what is below the quick-add field scrolls.
class SmallScreenTest : public AccountViewTest {
protected:
    PopoverWindow& openPopover()
    {
        PersistedState state;
        state.catalog = GalleryAccounts::stressCatalog();
        state.entries = GalleryAccounts::stressEntries(now());
        // The timer is put first among the entries.
        state.entries.prepend(GalleryAccounts::stressTimer(now()));
        state.profile = Profile { 1, QStringLiteral("Maximiliane"), QStringLiteral("Oberhollenzer"),
            QStringLiteral("maximiliane@northwind.example"), std::nullopt };
        AppModel& model = launchReady(std::move(state));
        m_popover = std::make_unique<PopoverWindow>(&model);
        m_popover->setAvailableArea(m_screen.available);
        m_popover->open(m_screen.trayIcon);
        settle();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
        // returns a value; a zero maximum would make the scroll checks below meaningless.
        EXPECT_GT(bar()->maximum(), 0) << "the screen does not scroll";
        return *m_popover;
    }

    // Valid only while the popover shows the ready screen, because the cast result is dereferenced
    // without a check.
    ReadyView& screen() const { return *qobject_cast<ReadyView*>(m_popover->view()->screen()); }
    QScrollBar* bar() const { return screen().body()->verticalScrollBar(); }

    // Where `widget` is in the scrolling part's visible area.
    QRect inViewport(const QWidget* widget) const
    {
        QWidget* viewport = screen().body()->viewport();
        // mapTo carries the widget's origin through its parents into viewport coordinates, so y 0
        // means the widget's top is at the viewport's top edge.
        return { widget->mapTo(viewport, QPoint()), widget->size() };
    }

    static void settle()
    {
        // Four rounds of posted layout requests and event processing let layouts that trigger
        // further layout passes settle before anything is measured.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    const GalleryAccounts::Screen m_screen = GalleryAccounts::smallScreen();
    std::unique_ptr<PopoverWindow> m_popover;
};

} // namespace

namespace {

// The settings move in on screen, or come at once where nothing moves (the still images).
class SmallScreenSettingsTest : public SmallScreenTest, public ::testing::WithParamInterface<bool> { };

} // namespace

TEST_P(SmallScreenSettingsTest, TheGearBringsTheSettingsIntoViewAtTheHeightLimit)
{
    PopoverWindow& popover = openPopover();
    // The parameter sets snapshot mode on the window: false lets the slot animate, true brings the
    // settings in at once.
    Environment::setSnapshotMode(popover.window(), GetParam());
    // A click on the gear (Return on it clicks it too).
    QTest::mouseClick(test::child<SymbolButton>(screen(), "settingsButton"), Qt::LeftButton);
    // Each poll settles layouts first, then waits for the slot to hold a view and stop animating.
    ASSERT_TRUE(waitUntil([&] {
        settle();
        auto* slot = test::child<SectionSlot>(screen(), "settingsSlot");
        return slot->view() && !slot->isAnimating();
    }));
    settle();
    // The window grows to exactly the room that the tray icon's position leaves on this screen.
    EXPECT_EQ(popover.window()->height(), PopoverWindow::room(m_screen.trayIcon, m_screen.available));
    auto* settings = popover.view()->findChild<SettingsPanel*>();
    ASSERT_NE(settings, nullptr);
    const QRect visible = screen().body()->viewport()->rect();
    // Asserted first, because containment can only hold if the card is no taller than the
    // viewport.
    ASSERT_LE(settings->height(), visible.height()) << "the card fits: all of it shows";
    EXPECT_TRUE(visible.contains(inViewport(settings)))
        << "the card at y " << inViewport(settings).y() << ", " << settings->height() << " high, in a viewport "
        << visible.height() << " high";
    EXPECT_TRUE(visible.contains(inViewport(settings->quitButton())));
}

INSTANTIATE_TEST_SUITE_P(MovingOrAtOnce, SmallScreenSettingsTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "AtOnce" : "Moving"; });

TEST_F(SmallScreenTest, ThePopoverReopensAtItsTopWhereverItWasScrolled)
{
    PopoverWindow& popover = openPopover();
    // Scrolls to the end before hiding, so a reopen that kept the scroll position would fail both
    // checks below.
    bar()->setValue(bar()->maximum());
    popover.hide();
    popover.open(m_screen.trayIcon);
    settle();
    EXPECT_EQ(bar()->value(), 0);
    auto* timer = popover.view()->findChild<TimerCard*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(inViewport(timer).top(), 0);
}
