/*
 * Tests `PanelController` and `FloatingPanel` against a running X server. The tests cover keyboard
 * focus, placement, hiding on Escape or when another window becomes active, reuse of one panel
 * window with a fresh view on each show, and the window properties a window manager reads. Each
 * test gets two controllers, `quickAdd` and `away`, with different placements and flags. Keys and
 * clicks go through `xdotool`, so they travel through the X server as a user's would, and
 * properties are read through a second X client. A hidden panel's view is deleted later, so
 * `settle` must run before a test checks that the view is gone.
 */
#include "UI/Kit/FloatingPanel.h"
#include "Desktop/X11Connection.h"
#include "DesktopX11/X11Session.h"
#include "UI/Kit/PanelController.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// These sizes are passed to `show` and are also used to build the expected geometry.
const QSize quickAddSize(568, 260);
const QSize awaySize(360, 200);

// A panel's content: a field that takes the keyboard.
QWidget* fieldView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QLineEdit);
    return view;
}

class FloatingPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(X11Connection::current(), nullptr) << "needs the X server that scripts/test starts";
        // Puts the cursor at the same point before each test, so every test starts from the same
        // pointer position.
        QCursor::setPos(200, 200);
        test::pump(50ms);
    }

    // Runs the deletions that hidden panels left for later.
    static void settle()
    {
        test::pump(50ms);
        // `processEvents` does not deliver `deleteLater` deletions from outside an event loop;
        // sending the posted `DeferredDelete` events runs them here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The expected origins are computed from this frame with the controller's own static `origin`,
    // so the tests check that the controller uses the frame, not the arithmetic.
    static QRect visibleFrame() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The 32-bit values of a property of `window`, read by another client as a window manager does.
    QList<uint32_t> property(QWidget* window, const char* name, xcb_atom_t type)
    {
        // Reading through a separate client shows what the X server holds, not what Qt has cached.
        return x11.property(static_cast<xcb_window_t>(window->winId()), name, type);
    }
    xcb_atom_t atom(const char* name) { return x11.atom(name); }

    test::OtherX11Client x11;

    PanelController quickAdd { PanelController::Placement::Spotlight, true, true };
    PanelController away { PanelController::Placement::TopTrailing, false, false };
};

// An ordinary window of the application with a focused field.
class OtherWindow : public QWidget {
public:
    OtherWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field);
        setGeometry(40, 500, 300, 80);
    }

    void showActive()
    {
        show();
        activateWindow();
        // A failing assertion here returns only from `showActive`; the calling test goes on
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(this));
        field->setFocus();
    }

    // Created before the constructor body runs, then reparented into this window by the layout.
    QLineEdit* field = new QLineEdit;
};

} // namespace

TEST_F(FloatingPanelTest, TheQuickAddPanelTakesTheKeyboardHighInTheMiddle)
{
    EXPECT_FALSE(quickAdd.isVisible());
    // Hiding before the first show does nothing, and the panel is still not created.
    quickAdd.hide();
    EXPECT_EQ(quickAdd.panel(), nullptr);

    quickAdd.show(fieldView(), quickAddSize);
    // Activation is granted asynchronously by the window manager, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return quickAdd.panel()->isActiveWindow(); }));
    EXPECT_TRUE(quickAdd.isVisible());
    EXPECT_EQ(quickAdd.panel()->geometry(),
        QRect(PanelController::origin(PanelController::Placement::Spotlight, quickAddSize, visibleFrame()),
            quickAddSize));
    EXPECT_EQ(quickAdd.content()->size(), quickAddSize);

    // Typing goes into the panel's field.
    auto* field = quickAdd.content()->findChild<QLineEdit*>();
    // Focus is set after the panel is active, so the keys from `xdotool` reach this field.
    field->setFocus();
    ASSERT_TRUE(test::xdotool({ QStringLiteral("type"), QStringLiteral("2h") }));
    EXPECT_TRUE(test::waitUntil([&] { return field->text() == QStringLiteral("2h"); }));
}

TEST_F(FloatingPanelTest, EscapeHidesTheQuickAddPanelAndDropsItsView)
{
    quickAdd.show(fieldView(), quickAddSize);
    ASSERT_TRUE(test::waitUntil([&] { return quickAdd.panel()->isActiveWindow(); }));
    // A `QPointer` becomes null when the view is deleted; this is how the test sees the view
    // dropped.
    QPointer<QWidget> view = quickAdd.content();
    view->findChild<QLineEdit*>()->setFocus();
    // Counts every `hidden` emission from here on.
    QSignalSpy hidden(&quickAdd, &PanelController::hidden);
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    ASSERT_TRUE(test::waitUntil([&] { return !quickAdd.isVisible(); }));
    settle();
    // The view is gone only once `settle` has run the deferred deletion.
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(quickAdd.content(), nullptr);
    // Hiding the active panel takes the keyboard from it: that is no second hiding.
    EXPECT_EQ(hidden.size(), 1);
}

TEST_F(FloatingPanelTest, TheQuickAddPanelHidesWhenAnotherWindowBecomesActive)
{
    quickAdd.show(fieldView(), quickAddSize);
    ASSERT_TRUE(test::waitUntil([&] { return quickAdd.panel()->isActiveWindow(); }));
    QPointer<QWidget> view = quickAdd.content();
    OtherWindow other;
    // Activating an ordinary window of the same application is enough to hide the quick-add panel.
    other.showActive();
    ASSERT_TRUE(test::waitUntil([&] { return !quickAdd.isVisible(); }));
    settle();
    EXPECT_TRUE(view.isNull());
}

TEST_F(FloatingPanelTest, ShowingAgainGivesAFreshViewInTheSamePanel)
{
    quickAdd.show(fieldView(), quickAddSize);
    // The panel is kept to check that the second show reuses the same window.
    FloatingPanel* panel = quickAdd.panel();
    QPointer<QWidget> first = quickAdd.content();
    quickAdd.hide();
    EXPECT_FALSE(quickAdd.isVisible());
    quickAdd.show(fieldView(), quickAddSize);
    settle();
    EXPECT_TRUE(quickAdd.isVisible());
    EXPECT_EQ(quickAdd.panel(), panel);
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(quickAdd.content(), nullptr);
    // Showing while shown replaces the view too.
    QPointer<QWidget> second = quickAdd.content();
    quickAdd.show(fieldView(), quickAddSize);
    settle();
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(quickAdd.isVisible());
}

TEST_F(FloatingPanelTest, TheAwayPanelNeverTakesTheKeyboard)
{
    OtherWindow other;
    other.showActive();
    away.show(fieldView(), awaySize);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(away.panel()));
    // Gives the window manager 200 ms to move focus, if it were going to.
    test::pump(200ms);
    EXPECT_TRUE(other.isActiveWindow());
    EXPECT_FALSE(away.panel()->isActiveWindow());
    EXPECT_EQ(away.panel()->geometry(),
        QRect(PanelController::origin(PanelController::Placement::TopTrailing, awaySize, visibleFrame()), awaySize));

    // Keys, Escape among them, stay with the application in front; the panel stays.
    ASSERT_TRUE(test::xdotool({ QStringLiteral("type"), QStringLiteral("ok") }));
    EXPECT_TRUE(test::waitUntil([&] { return other.field->text() == QStringLiteral("ok"); }));
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
    test::pump(200ms);
    EXPECT_TRUE(away.isVisible());
    // Nor does a click give it the keyboard (Qt asks to activate a clicked window that accepts focus).
    const QPoint centre = away.panel()->geometry().center();
    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
        QStringLiteral("click"), QStringLiteral("1") }));
    test::pump(200ms);
    EXPECT_FALSE(away.panel()->isActiveWindow());

    away.hide();
    EXPECT_FALSE(away.isVisible());
}

TEST_F(FloatingPanelTest, PanelsAskToFloatOutsideTheTaskbar)
{
    quickAdd.show(fieldView(), quickAddSize);
    away.show(fieldView(), awaySize);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(away.panel()));
    // Two rounds: the first checks the properties after the initial show, the second after a hide
    // and a new show.
    for (int showing = 0; showing < 2; ++showing) {
        for (QWidget* panel : { static_cast<QWidget*>(quickAdd.panel()), static_cast<QWidget*>(away.panel()) }) {
            const QList<uint32_t> states = property(panel, "_NET_WM_STATE", XCB_ATOM_ATOM);
            EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
            EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_SKIP_PAGER")));
            EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_ABOVE")));
            EXPECT_TRUE(
                property(panel, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM).contains(atom("_NET_WM_WINDOW_TYPE_UTILITY")));
            // On every desktop (workspace), like the question it may hold.
            EXPECT_EQ(property(panel, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<uint32_t> { 0xFFFFFFFFu });
        }
        // A window manager clears the states of a withdrawn window; they are back at the next show.
        quickAdd.hide();
        away.hide();
        // Lets both hides reach the server before the panels are shown again.
        test::pump(50ms);
        quickAdd.show(fieldView(), quickAddSize);
        away.show(fieldView(), awaySize);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(away.panel()));
    }
    // What a window manager reads before giving a window the focus (the input field of WM_HINTS).
    const QList<uint32_t> quickAddHints = property(quickAdd.panel(), "WM_HINTS", atom("WM_HINTS"));
    const QList<uint32_t> awayHints = property(away.panel(), "WM_HINTS", atom("WM_HINTS"));
    // These checks guard the `[1]` reads below.
    ASSERT_GE(quickAddHints.size(), 2);
    ASSERT_GE(awayHints.size(), 2);
    EXPECT_EQ(quickAddHints[1], 1u);
    EXPECT_EQ(awayHints[1], 0u);
}

TEST_F(FloatingPanelTest, EscapeInAPanelWithoutCancelDoesNothingElse)
{
    // A bare panel with no controller; `onCancel` is unset at first.
    FloatingPanel panel;
    int cancels = 0;
    panel.resize(100, 100);
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // With no `onCancel`, Escape neither fails nor hides the panel.
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_TRUE(panel.isVisible());
    panel.onCancel = [&] { ++cancels; };
    QTest::keyClick(&panel, Qt::Key_Escape);
    // Escape calls `onCancel` once and leaves the panel shown; hiding is up to whatever owns the
    // callback.
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(panel.isVisible());
}
