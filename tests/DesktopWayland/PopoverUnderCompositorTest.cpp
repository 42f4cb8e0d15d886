#include "App/ModelFixtures.h"
#include "DesktopWayland/CompositorKeyboard.h"
#include "DesktopWayland/HeadlessCompositor.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/PanelController.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// The app's windows on a Wayland desktop (a headless mutter, GNOME's compositor), the keys typed
// on the compositor's keyboard: they reach a window only when the compositor gave it the keyboard.
class UnderCompositorTest : public ModelTest {
protected:
    void SetUp() override
    {
        const HeadlessCompositor& compositor = HeadlessCompositor::shared();
        if (!compositor.isRunning())
            GTEST_SKIP() << compositor.failure();
        ASSERT_TRUE(m_keyboard.isReady()) << m_keyboard.error().toStdString();
    }

    AppModel& ready()
    {
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(false);
        launch();
        return model;
    }

    // Whether `window` became the active window (for a popup: is shown), given a moment more to
    // settle, as a user would wait before typing.
    static bool settled(QWidget* window)
    {
        const bool active = waitUntil([&] { return window->isActiveWindow(); }, 5s);
        pump(200ms);
        return active;
    }

    CompositorKeyboard m_keyboard;
};

InputField* quickAddField(PopoverWindow& popover)
{
    auto* ready = popover.view()->findChild<ReadyView*>();
    return ready ? ready->quickAdd()->field() : nullptr;
}

} // namespace

TEST_F(UnderCompositorTest, ThePopoverTakesTheTypedKeysAndClosesOnEscape)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    popover.open(QRect());
    ASSERT_TRUE(waitUntil([&] { return popover.isVisible(); }));
    InputField* field = quickAddField(popover);
    ASSERT_NE(field, nullptr);
    // Keys typed before the compositor has placed the window go elsewhere: it settles first.
    ASSERT_TRUE(settled(popover.window()));

    ASSERT_TRUE(m_keyboard.type(QStringLiteral("hi")));
    EXPECT_TRUE(waitUntil([&] { return field->text() == u"hi"; }, 5s))
        << "the field holds \"" << field->text().toStdString() << "\"";
    EXPECT_EQ(model.quickAddText(), QStringLiteral("hi"));

    // Escape clears the sentence first; on the empty field it closes the popover.
    ASSERT_TRUE(m_keyboard.key(CompositorKeyboard::escape));
    EXPECT_TRUE(waitUntil([&] { return field->text().isEmpty(); }, 5s));
    ASSERT_TRUE(m_keyboard.key(CompositorKeyboard::escape));
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }, 5s));
}

TEST_F(UnderCompositorTest, TheQuickAddPanelTakesTheTypedKeysAndClosesOnEscape)
{
    AppModel& model = ready();
    PanelController panel(PanelController::Placement::Spotlight, true, true);
    QPointer<PanelController> controller(&panel);
    auto* view = new QuickAddPanelView(&model, [controller] {
        if (controller)
            controller->hide();
    });
    panel.show(view, QSize(568, 260));
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible(); }));
    InputField* field = view->quickAdd()->field();
    ASSERT_TRUE(settled(panel.panel()));

    ASSERT_TRUE(m_keyboard.type(QStringLiteral("2h")));
    EXPECT_TRUE(waitUntil([&] { return field->text() == u"2h"; }, 5s))
        << "the field holds \"" << field->text().toStdString() << "\"";
    ASSERT_TRUE(m_keyboard.key(CompositorKeyboard::escape));
    ASSERT_TRUE(m_keyboard.key(CompositorKeyboard::escape));
    EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }, 5s));
}

TEST_F(UnderCompositorTest, ThePopoverClosesWhenAnotherWindowTakesTheKeyboard)
{
    AppModel& model = ready();
    PopoverWindow popover(&model);
    popover.open(QRect());
    ASSERT_TRUE(settled(popover.window()));

    QWidget other;
    other.setGeometry(40, 500, 200, 80);
    other.show();
    other.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }, 5s));
}
