#include "App/ModelFixtures.h"
#include "DesktopWayland/CompositorKeyboard.h"
#include "DesktopWayland/HeadlessCompositor.h"
#include "support/FakeHotKey.h"

#include "AppDelegate.h"

#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/PanelController.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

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

    // The application as the program wires it, signed in: the delegate with its popover and its
    // quick-add panel.
    std::unique_ptr<AppDelegate> launchedApp()
    {
        storeCredentials(m_services.credentials());
        AppDelegate::Services services;
        services.dependencies = [this] { return m_services.dependencies(false); };
        services.notifier
            = [this](const AppDependencies&) -> std::shared_ptr<ForgottenTimerNotifying> { return m_notifier; };
        services.hotKey = [] { return std::make_unique<FakeHotKey>(std::make_shared<FakeHotKey::Record>()); };
        auto app = std::make_unique<AppDelegate>(std::move(services));
        app->applicationDidFinishLaunching();
        EXPECT_TRUE(waitUntil([&] { return app->model().phase() == AppModel::Phase::Ready; }));
        return app;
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

// The text of the keys that the desktop delivered to the windows of this process, in order. Keys
// typed while it moves the keyboard from one window to another may reach no window at all.
class DeliveredText : public QObject {
public:
    DeliveredText() { QCoreApplication::instance()->installEventFilter(this); }

    QString text;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key comes to its window first, then to the widget with the focus.
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            text += static_cast<QKeyEvent*>(event)->text();
        return QObject::eventFilter(watched, event);
    }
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

TEST_F(UnderCompositorTest, TheShortcutInTheOpenPopoverGivesTheKeyboardToQuickAdd)
{
    auto app = launchedApp();
    // The window the user was in before the tray click, which the desktop may hand the keyboard
    // back to as the popover closes.
    QWidget before;
    auto* beforeField = new QLineEdit(&before);
    before.setGeometry(40, 600, 200, 80);
    before.show();
    before.activateWindow();
    ASSERT_TRUE(settled(&before));

    PopoverWindow& popover = *app->popover();
    PanelController& panel = app->quickAddPanel();
    // The desktop's hand-over races with the app's: a few rounds.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        app->openPopover();
        ASSERT_TRUE(settled(popover.window()));
        ASSERT_TRUE(
            m_keyboard.chord({ CompositorKeyboard::control, CompositorKeyboard::alt }, CompositorKeyboard::space));
        ASSERT_TRUE(waitUntil([&] { return panel.isVisible(); }, 5s));
        auto* view = qobject_cast<QuickAddPanelView*>(panel.content());
        ASSERT_NE(view, nullptr);
        const QPointer<InputField> field = view->quickAdd()->field();
        // Typed at once, while the desktop may still be moving the keyboard: every letter it
        // delivers lands in quick add, none in the window before.
        DeliveredText delivered;
        ASSERT_TRUE(m_keyboard.type(QStringLiteral("ab")));
        EXPECT_TRUE(waitUntil([&] { return panel.isVisible() && panel.panel()->isActiveWindow(); }, 10s))
            << "the panel " << (panel.isVisible() ? "shows" : "closed") << " without the keyboard";
        // Once the panel has the keyboard, the next letter lands in its field too (typed again when
        // the desktop drops it).
        for (int attempt = 0; attempt < 3 && !delivered.text.endsWith(u'c'); ++attempt) {
            ASSERT_TRUE(m_keyboard.type(QStringLiteral("c")));
            waitUntil([&] { return delivered.text.endsWith(u'c'); }, 2s);
        }
        EXPECT_TRUE(
            waitUntil([&] { return delivered.text.endsWith(u'c') && field && field->text() == delivered.text; }, 5s))
            << "of \"" << delivered.text.toStdString() << "\" delivered, the panel's field holds \""
            << (field ? field->text().toStdString() : "(gone)") << "\" and the window before \""
            << beforeField->text().toStdString() << "\"";
        EXPECT_EQ(beforeField->text(), QString());
        EXPECT_TRUE(waitUntil([&] { return !popover.isVisible(); }, 5s));

        // Back to where the round began: the sentence gone, the panel closed, the window before
        // in front.
        app->model().setQuickAddText(QString());
        beforeField->clear();
        panel.hide();
        before.activateWindow();
        ASSERT_TRUE(settled(&before));
    }
}
