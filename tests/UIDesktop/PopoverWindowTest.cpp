#include "App/ModelFixtures.h"

#include "UI/FloatingPanel.h"
#include "UI/PopoverView.h"
#include "UI/PopoverWindow.h"
#include "UI/ReduceMotion.h"
#include "UI/SettingsPanel.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

class PopoverWindowTest : public ModelTest {
protected:
    AppModel& ready()
    {
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(false);
        launch();
        return model;
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

} // namespace

TEST_F(PopoverWindowTest, OpensUnderTheIconTakesTheKeyboardAndClosesOnEscape)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    const QRect icon(available().right() - 40, available().top() + 2, 24, 24);
    popover.toggle(icon);
    ASSERT_TRUE(popover.isVisible());
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow(); }));
    const QRect frame = popover.window()->geometry();
    EXPECT_EQ(frame.width(), PopoverView::width);
    EXPECT_EQ(frame.top(), icon.bottom() + 1 + PopoverWindow::gap);
    EXPECT_LE(frame.right(), available().right());
    EXPECT_EQ(popover.view()->geometry(), QRect(QPoint(0, 0), frame.size()));

    // The quick-add field has the keyboard; Escape on it empty is left to the window, which closes.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }));

    popover.toggle(icon);
    EXPECT_TRUE(popover.isVisible());
    popover.toggle(icon);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(PopoverWindowTest, AClickOnTheIconThatTookTheFocusAwayDoesNotReopenIt)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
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
    ASSERT_TRUE(waitUntil([&] { return popover.window()->height() > before.height() + 40; }, 3s));
    pump(300ms); // the fade has ended
    const QRect after = popover.window()->geometry();
    EXPECT_EQ(after.bottom(), before.bottom());
    EXPECT_EQ(popover.view()->height(), after.height());
    EXPECT_NE(popover.view()->findChild<SettingsPanel*>(), nullptr);
    ReduceMotion::shared().setOn(false);
}
