/*
 * Tests PopoverWindow, the panel that opens beside a tray icon's rectangle. It covers placement on
 * the icon's side at PopoverWindow::gap, keyboard focus, and closing on Escape, on focus loss or
 * on a click outside. It also covers the guard that keeps the closing click from reopening it,
 * growth that keeps the edge next to the icon, and fitting a small screen by scrolling. The
 * fixture's ready() signs in and launches the model so the ready screen shows. Some tests compare
 * Qt's geometry with the X server's (serverFrame) and move the real pointer with xdotool, so they
 * need an X session; tests that measure heights turn ReduceMotion on and off again.
 */
#include "App/ModelFixtures.h"
#include "Desktop/X11Connection.h"
#include "DesktopX11/X11Session.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Screens/TimerCard.h"
#include "UI/Theme/ReduceMotion.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

class PopoverWindowTest : public ModelTest {
protected:
    // Credentials are stored before the model is made, so launch finds a signed-in user and the
    // ready screen; false builds it without system integration, unlike the banner test.
    AppModel& ready()
    {
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(false);
        launch();
        return model;
    }

    // The primary screen's area less its panels; every icon rectangle is placed relative to it.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

} // namespace

TEST_F(PopoverWindowTest, OpensUnderTheIconTakesTheKeyboardAndClosesOnEscape)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    // An icon near the top right. With an available top of 0 the icon spans y 2 to 25, so bottom()
    // is 25 and the frame's top must be 26 + gap; the popover is wider than the 40 px to the edge,
    // yet its right must stay on screen.
    const QRect icon(available().right() - 40, available().top() + 2, 24, 24);
    popover.toggle(icon);
    ASSERT_TRUE(popover.isVisible());
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
    const QRect frame = popover.window()->geometry();
    EXPECT_EQ(frame.width(), PopoverView::width);
    EXPECT_EQ(frame.top(), icon.bottom() + 1 + PopoverWindow::gap);
    EXPECT_LE(frame.right(), available().right());
    // The view fills the whole window from its origin, with no margin around it.
    EXPECT_EQ(popover.view()->geometry(), QRect(QPoint(0, 0), frame.size()));

    // The quick-add field has the keyboard; Escape on it empty is left to the window, which closes.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }));

    // Without a focus change in between, toggle simply alternates between open and closed.
    popover.toggle(icon);
    EXPECT_TRUE(popover.isVisible());
    popover.toggle(icon);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(PopoverWindowTest, AClickOnTheIconThatTookTheFocusAwayDoesNotReopenIt)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    // An empty rectangle stands for an icon of unknown place; placement is not checked here.
    popover.open(QRect());
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));

    // Another window takes the keyboard: the popover closes, as a menu would.
    QWidget other;
    other.setGeometry(40, 500, 200, 80);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return !popover.isVisible(); }));
    // The click on the icon that did so arrives now and must not open it again...
    popover.toggle(QRect());
    EXPECT_FALSE(popover.isVisible());
    // ...while a later click does.
    QTest::qWait(PopoverWindow::reopenGuardMs + 50);
    popover.toggle(QRect());
    EXPECT_TRUE(popover.isVisible());
}

TEST_F(PopoverWindowTest, GrowsWithItsContentKeepingTheEdgeNextToTheIcon)
{
    // Animations are cut so that heights can be compared; reset at the end of the test.
    ReduceMotion::shared().setOn(true);
    AppModel& model = ready();
    PopoverWindow popover(&model);
    // An icon in a panel at the bottom: the popover opens upwards and its bottom stays put.
    const QRect icon(available().right() - 40, available().bottom() - 24, 24, 24);
    popover.open(icon);
    ASSERT_TRUE(popover.isVisible());
    const QRect before = popover.window()->geometry();
    EXPECT_EQ(before.bottom(), icon.top() - PopoverWindow::gap - 1);

    model.setShowSettings(true);
    // The settings panel adds well over 40 px; the growth may be animated, hence up to 3 s.
    ASSERT_TRUE(waitUntil([&] { return popover.window()->height() > before.height() + 40; }, 3s));
    pump(300ms); // the fade has ended
    const QRect after = popover.window()->geometry();
    // An unchanged bottom means the window grew by moving its top up.
    EXPECT_EQ(after.bottom(), before.bottom());
    EXPECT_EQ(popover.view()->height(), after.height());
    EXPECT_NE(popover.view()->findChild<SettingsPanel*>(), nullptr);
    ReduceMotion::shared().setOn(false);
}

namespace {

// A rectangle as a failure message shows it.
std::string describe(const QRect& r)
{
    // Formats as "(x,y wxh)".
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Where the X server has the window now, in root coordinates: what the user sees, whatever Qt
// believes.
QRect serverFrame(QWidget* window)
{
    // Size comes from the window's geometry and position from translating its origin to the first
    // root window, so the result is in root coordinates whatever the parent frames are.
    xcb_connection_t* connection = X11Connection::current();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // value(0) falls back to a default window id when the connection lists no root.
    const auto root = X11Connection::rootWindows(connection).value(0);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr),
        &std::free);
    // A failed request gives a null reply, and the function then returns an empty QRect, which
    // never equals a real frame and is not valid.
    if (!geometry || !origin)
        return {};
    return { origin->dst_x, origin->dst_y, geometry->width, geometry->height };
}

bool clickAt(const QPoint& point)
{
    // Moves the real pointer to a root-coordinate point and clicks button 1, returning what
    // xdotool reports.
    return xdotool({ QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
        QStringLiteral("click"), QStringLiteral("1") });
}

} // namespace

TEST_F(PopoverWindowTest, OpensByTheIconAfterGrowingWhileHidden)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    const QRect icon(available().right() - 200, available().top() + 2, 24, 24);
    popover.open(icon);
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
    const QRect first = popover.window()->geometry();
    // Waits until the server has the first placement, so the later check sees the change made
    // while hidden and not a pending first map.
    ASSERT_TRUE(waitUntil([&] { return serverFrame(popover.window()) == first; }));
    // The window is hidden before the banner arrives, so the growth happens while it is closed.
    popover.hide();

    // A save while it is hidden: the banner with Undo makes it taller.
    model.showBanner(QStringLiteral("Saved 1 h on Logo."), false, QStringLiteral("entry"));
    // Gives the layout time to take in the banner before opening again.
    pump(50ms);
    popover.open(icon);
    const QRect second = popover.window()->geometry();
    EXPECT_GT(second.height(), first.height());
    // With the icon at the top, the window grows downwards and its top-left stays put.
    EXPECT_EQ(second.topLeft(), first.topLeft());
    // The X server must get the new size too, not only Qt's idea of it.
    EXPECT_TRUE(waitUntil([&] { return serverFrame(popover.window()) == second; }))
        << describe(serverFrame(popover.window())) << " instead of " << describe(second);
}

TEST_F(PopoverWindowTest, ClosedItsScreenFollowsNothingAndOpensOnTheModelAsItIsNow)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    // With a signed-in user the view's screen is the ready screen; its timer slot is watched
    // below.
    auto* screen = qobject_cast<ReadyView*>(popover.view()->screen());
    ASSERT_NE(screen, nullptr);

    model.startTimer(
        PairOption { 10, 100, QStringLiteral("Logo"), QStringLiteral("Acme"), QStringLiteral("Design") }, QString());
    ASSERT_TRUE(model.running());
    pump(50ms);
    // While closed, the screen does not follow the model: the timer runs but no card is built
    // until the window opens.
    EXPECT_EQ(screen->timerSlot()->view(), nullptr);

    popover.open(QRect(available().right() - 200, available().top() + 2, 24, 24));
    EXPECT_NE(qobject_cast<TimerCard*>(screen->timerSlot()->view()), nullptr);
}

TEST_F(PopoverWindowTest, ClosesOnAClickOutsideIt)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    const QRect icon(available().right() - 200, available().top() + 2, 24, 24);
    popover.open(icon);
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
    // Only once the server has mapped the window is a click at its centre sure to land on it.
    ASSERT_TRUE(waitUntil([&] { return serverFrame(popover.window()).isValid(); }));

    // A click inside leaves it open; one on the bare desktop, which takes no focus, closes it.
    ASSERT_TRUE(clickAt(popover.window()->geometry().center()));
    pump(200ms);
    EXPECT_TRUE(popover.isVisible());
    // 40 px right of and above the available bottom-left corner: bare desktop, far from the
    // popover at the top right.
    ASSERT_TRUE(clickAt(available().bottomLeft() + QPoint(40, -40)));
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }));
    // That click may have been on the icon itself, whose toggle then must not open it again.
    popover.toggle(icon);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(PopoverWindowTest, OnASmallScreenStaysInsideAndScrollsWhatIsBelowTheField)
{
    // Five saved entries, e0 to e4, started 20 to 60 minutes ago, with the settings and a running
    // timer below, make more content than the small screens hold.
    PersistedState state;
    for (int i = 0; i < 5; ++i)
        state.entries.append(entry(QStringLiteral("e%1").arg(i), i + 1, QStringLiteral("2025-11-19"), 10 * (i + 1), 100,
            m_services.clock.now().addSecs(-600 * (i + 2))));
    saveState(state);
    AppModel& model = ready();
    model.setShowSettings(true);
    model.startTimer(
        PairOption { 10, 100, QStringLiteral("Logo"), QStringLiteral("Acme"), QStringLiteral("Design") }, QString());
    PopoverWindow popover(&model);
    // A 1024 × 600 screen with a 28 high panel, at the top or at the bottom.
    struct Case {
        const char* name;
        QRect area;
        QRect icon;
    };
    // Both areas are 1024 × 572, the 600 high screen less 28. With the panel on top the area
    // starts at y 28 and the icon sits at y 2; with the panel below the area ends at y 571 and the
    // icon sits at y 574.
    const Case cases[] = {
        { "panel on top", QRect(0, 28, 1024, 572), QRect(900, 2, 24, 24) },
        { "panel below", QRect(0, 0, 1024, 572), QRect(900, 574, 24, 24) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popover.setAvailableArea(c.area);
        popover.open(c.icon);
        ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
        const QRect frame = popover.window()->geometry();
        EXPECT_TRUE(c.area.contains(frame)) << describe(frame);
        EXPECT_FALSE(frame.intersects(c.icon)) << describe(frame);
        // The frame takes exactly the room on the icon's side of the area, as PopoverWindow::room
        // works it out, and never covers the icon.
        EXPECT_EQ(frame.height(), PopoverWindow::room(c.icon, c.area));

        // The field stays in view; what is below it scrolls, down to the settings' Quit.
        auto* ready = qobject_cast<ReadyView*>(popover.view()->screen());
        ASSERT_NE(ready, nullptr);
        EXPECT_TRUE(popover.window()->rect().contains(
            QRect(ready->quickAdd()->mapTo(popover.window(), QPoint()), ready->quickAdd()->size())));
        EXPECT_GT(ready->body()->verticalScrollBar()->maximum(), 0);
        auto* settings = popover.view()->findChild<SettingsPanel*>();
        ASSERT_NE(settings, nullptr);
        QWidget* quit = settings->quitButton();
        // Scrolling the body must be able to bring the settings' Quit button inside the window.
        ready->body()->ensureWidgetVisible(quit);
        const QRect shown(quit->mapTo(popover.window(), QPoint()), quit->size());
        EXPECT_TRUE(popover.window()->rect().contains(shown)) << describe(shown);
        // Hidden before the next case so that its open places the window afresh.
        popover.hide();
    }
}

TEST_F(PopoverWindowTest, ABannerThatGoesUnderThePointerKeepsItsRoomUntilThePointerLeaves)
{
    ReduceMotion::shared().setOn(true);
    // With system integration, so that the banner goes by itself.
    storeCredentials(m_services.credentials());
    // true builds the model with system integration, so the banner ends on its own.
    AppModel& model = makeModel(true);
    launch();
    PopoverWindow popover(&model);
    const QRect icon(available().right() - 200, available().top() + 2, 24, 24);
    model.showBanner(QStringLiteral("Saved 1 h on Logo."), false, QStringLiteral("entry"));
    popover.open(icon);
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
    auto* ready = qobject_cast<ReadyView*>(popover.view()->screen());
    ASSERT_NE(ready, nullptr);
    // The footer's top in window coordinates shows the banner's room: it moves up once that room
    // goes.
    const auto footerTop = [&] { return ready->footer()->mapTo(popover.window(), QPoint()).y(); };
    const int before = footerTop();
    const int height = popover.window()->height();

    // The pointer goes 4 px below the footer's top edge at the window's centre, inside the window,
    // where a shrinking layout would move content from under it.
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(popover.window()->geometry().center().x()),
        QString::number(popover.window()->geometry().top() + before + 4) }));
    ASSERT_TRUE(waitUntil([&] { return popover.window()->geometry().contains(QCursor::pos()); }))
        << describe(popover.window()->geometry()) << " " << QCursor::pos().x() << "," << QCursor::pos().y();
    // Advancing the test scheduler by the banner time ends the banner in the model.
    m_services.scheduler->advance(AppModel::bannerTime);
    ASSERT_FALSE(model.banner().has_value());
    // Leaves time for any layout change; none may happen while the pointer stays inside.
    pump(400ms);
    EXPECT_EQ(footerTop(), before);
    EXPECT_EQ(popover.window()->height(), height);

    // Once the pointer has left, the room goes.
    ASSERT_TRUE(
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("5"), QString::number(available().bottom() - 5) }));
    // Once the pointer is near the bottom-left corner, out of the window, the room goes and the
    // window shrinks within 3 s.
    EXPECT_TRUE(waitUntil([&] { return popover.window()->height() < height; }, 3s));
    EXPECT_LT(footerTop(), before);
    ReduceMotion::shared().setOn(false);
}
