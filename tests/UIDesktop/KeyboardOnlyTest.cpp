#include "App/ModelOverHttp.h"

#include "App/AppModel.h"
#include "AppDelegate.h"
#include "Desktop/GlobalHotKey.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Screens/PopoverWindow.h"
#include "support/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

class NoHotKey final : public GlobalHotKey {
public:
    bool registerKey(QKeyCombination) override { return false; }
    void unregister() override { }
    bool isRegistered() const override { return false; }
};

// The whole application as a keyboard-only user meets it: the delegate with its popover, the model
// over the production transport, the fake service over loopback. The test plays the browser.
class KeyboardOnly : public ModelOverHttpTest {
protected:
    KeyboardOnly() { serve(FakeState::demo()); }

    std::unique_ptr<AppDelegate> launchApp()
    {
        AppDelegate::Services services;
        services.dependencies = [this] {
            AppDependencies d = m_services.dependencies(true);
            d.config.issuer = service->baseUrl();
            d.transport = transport;
            return d;
        };
        services.notifier
            = [this](const AppDependencies&) -> std::shared_ptr<ForgottenTimerNotifying> { return m_notifier; };
        services.hotKey = []() -> std::unique_ptr<GlobalHotKey> { return std::make_unique<NoHotKey>(); };
        auto delegate = std::make_unique<AppDelegate>(std::move(services));
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(waitUntil([&] { return delegate->model().phase() == Phase::SignedOut; }));
        return delegate;
    }

    // Tab until the keyboard reaches `name`.
    static bool tabTo(const QString& name)
    {
        for (int i = 0; i < 25 && focusName() != name; ++i)
            press(Qt::Key_Tab);
        return focusName() == name;
    }

    // Return on the sign-in button; the browser approves and the redirect comes back to the app.
    void signInWithReturn(AppDelegate& delegate)
    {
        ASSERT_TRUE(waitUntil([] { return focusName() == u"Sign in to Quillmoor"; }));
        const auto pagesBefore = m_services.opened->size();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return m_services.opened->size() > pagesBefore; }));
        const QUrl location = browse(m_services.opened->constLast());
        ASSERT_EQ(location.scheme(), u"quillmoor");
        delegate.handleURL(location);
        ASSERT_TRUE(waitUntil([&] {
            return delegate.model().phase() == Phase::Ready && !delegate.model().catalog().projects.isEmpty();
        }));
        // The ready screen puts the keyboard in the quick-add field.
        ASSERT_TRUE(waitUntil([] { return focusName() == u"Type it like you say it"; }));
    }
};

} // namespace

TEST_F(KeyboardOnly, SignInStartStopSettingsSignOutAndQuitWithoutTheMouse)
{
    auto delegate = launchApp();
    AppModel& model = delegate->model();
    delegate->handleURL(AppDelegate::showURL());
    ASSERT_TRUE(QTest::qWaitForWindowActive(delegate->popover()->window()));

    signInWithReturn(*delegate);

    // Start: the start button opens the picker, whose search field has the keyboard; Return
    // starts its first row.
    ASSERT_TRUE(tabTo(QStringLiteral("Start a timer")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return focusName() == u"Search projects and tasks"; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.running().has_value(); }));

    // Stop, with Space this time.
    pump(500ms);
    ASSERT_TRUE(tabTo(QStringLiteral("Stop the timer")));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }));

    ASSERT_TRUE(tabTo(QStringLiteral("Settings")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.showSettings(); }));

    // Everything has reached the service, so Sign out signs out at once.
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty(); }));
    pump(500ms);
    ASSERT_TRUE(tabTo(QStringLiteral("Sign out")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    EXPECT_TRUE(delegate->popover()->isVisible());

    // Back in, then Quit from the settings ends the application's event loop.
    signInWithReturn(*delegate);
    ASSERT_TRUE(tabTo(QStringLiteral("Settings")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model.showSettings(); }));
    pump(500ms);
    ASSERT_TRUE(tabTo(QStringLiteral("Quit Quillmoor")));
    QTimer::singleShot(0, [] { press(Qt::Key_Return); });
    QTimer::singleShot(10s, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
