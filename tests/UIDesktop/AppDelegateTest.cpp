/*
 * Tests how AppDelegate ties the model, notifier, global shortcut, tray and its two panels
 * together. The fixture builds the delegate from Services whose factories return the fixture's
 * dependencies, one shared notifier whose creations are counted, and a FakeHotKey recording into a
 * shared Record. launched() saves the persisted state first, optionally stores credentials, then
 * runs applicationDidFinishLaunching and waits until the phase leaves Loading. Tests then drive
 * the delegate through shortcut presses, model signals, menu actions, URLs and key clicks, and
 * check which window is visible and which holds the keyboard. The screen-reader subclass reads the
 * same windows over the accessibility bus.
 */
#include "App/ModelFixtures.h"
#include "AtSpiTree.h"

#include "App/AppModel.h"
#include "App/ForgottenTimerNotifying.h"
#include "App/IdleMonitor.h"
#include "AppDelegate.h"
#include "Core/Shortcuts.h"
#include "Desktop/CallbackRelay.h"
#include "Net/WebAuthenticator.h"
#include "UI/Kit/FloatingPanel.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/KeyboardHandBack.h"
#include "UI/Kit/PanelController.h"
#include "UI/Screens/IdlePanelView.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Screens/MenuBarLabel.h"
#include "UI/Screens/PopoverView.h"
#include "UI/Screens/PopoverWindow.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Screens/ReadyView.h"
#include "UI/Screens/SignInView.h"
#include "UI/Theme/Compositing.h"
#include "support/FakeHotKey.h"
#include "support/MenuTitles.h"
#include "support/NamedChild.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

class AppDelegateTest : public ModelTest {
protected:
    // The panels at their sizes with a compositing manager, which the test's X server lacks.
    void SetUp() override { Compositing::setOverride(true); }
    // Hands the compositing decision back after each test, so the override set in SetUp does not
    // leak into later tests.
    void TearDown() override { Compositing::setOverride(std::nullopt); }

    // Each factory runs only when the delegate calls it. The notifier factory counts its calls and
    // always returns the same m_notifier. The hot-key factory wraps whatever m_hotKey holds at
    // that moment, so swapping m_hotKey before launched() gives the next delegate a fresh record.
    std::unique_ptr<AppDelegate> makeDelegate()
    {
        AppDelegate::Services services;
        services.dependencies = [this] { return m_services.dependencies(false); };
        services.notifier = [this](const AppDependencies&) -> std::shared_ptr<ForgottenTimerNotifying> {
            ++m_notifiersMade;
            return m_notifier;
        };
        // The FakeHotKey shares m_hotKey's record, so grants, registrations and presses are seen
        // by both the test and the delegate.
        services.hotKey = [this]() -> std::unique_ptr<GlobalHotKey> { return std::make_unique<FakeHotKey>(m_hotKey); };
        return std::make_unique<AppDelegate>(std::move(services));
    }

    // A delegate launched signed in (or signed out), with the phase decided.
    std::unique_ptr<AppDelegate> launched(bool signedIn, QList<LocalEntry> entries = {})
    {
        // The state is saved before the delegate exists, so the load at launch finds these
        // entries.
        PersistedState state;
        state.entries = std::move(entries);
        saveState(state);
        // Credentials are stored only when signedIn is set. Without them the launch ends signed
        // out.
        if (signedIn)
            storeCredentials(m_services.credentials());
        auto delegate = makeDelegate();
        delegate->applicationDidFinishLaunching();
        // A timeout is recorded non-fatally and the delegate is still returned, so callers go on
        // with whatever phase it reached.
        EXPECT_TRUE(waitUntil([&] { return delegate->model().phase() != Phase::Loading; }));
        return delegate;
    }

    // Returns the first action whose text matches exactly, or nullptr. Callers dereference the
    // result directly.
    static QAction* menuItem(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    // Quick add opened by the shortcut, the keyboard in its field, and `text` typed there.
    static ::testing::AssertionResult typedInQuickAdd(AppDelegate& delegate, const QString& text)
    {
        delegate.showQuickAdd();
        const PanelController& panel = delegate.quickAddPanel();
        // Waits for both the panel's window being active and a focused widget, so the keys below
        // reach the field rather than nowhere.
        if (!waitUntil([&] { return panel.panel()->isActiveWindow() && QApplication::focusWidget(); }))
            return ::testing::AssertionFailure() << "the panel never took the keyboard";
        QTest::keyClicks(QApplication::focusWidget(), text);
        return ::testing::AssertionSuccess();
    }

    // Processes events for 50 ms, then explicitly delivers posted DeferredDelete events so objects
    // queued with deleteLater are gone before the checks.
    static void settle()
    {
        pump(50ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shared with every FakeHotKey the delegate makes. Tests replace it with a new Record to start
    // from empty counts.
    std::shared_ptr<FakeHotKey::Record> m_hotKey = std::make_shared<FakeHotKey::Record>();
    // Counts notifier factory calls, so tests can see when the notifier was made.
    int m_notifiersMade = 0;
};

// The delegate as a screen reader meets it, over the session's accessibility bus. Qt decides at
// its start whether to serve that bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON, as a running screen reader
// would): ctest runs these tests apart with it set.
class AppDelegateScreenReaderTest : public AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        // The variable has to be in the environment when Qt starts, so setting it here would be
        // too late. Without it the test is skipped.
        if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
            GTEST_SKIP() << "needs QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 from the start, as ctest sets it";
        QString why;
        m_bus = AtSpiBus::connect(&why);
        ASSERT_TRUE(m_bus) << "no accessibility bus: " << why.toStdString();
    }

    std::optional<AtSpiBus> m_bus;
};

} // namespace

TEST_F(AppDelegateTest, TheNotifierAndTheModelAreMadeOnceOnFirstUse)
{
    // Making the delegate must not create the notifier yet.
    auto delegate = makeDelegate();
    EXPECT_EQ(m_notifiersMade, 0);
    // The first call to model() creates the notifier exactly once. Later calls return the same
    // model and do not create it again.
    AppModel& model = delegate->model();
    EXPECT_EQ(m_notifiersMade, 1);
    EXPECT_EQ(&delegate->model(), &model);
    EXPECT_EQ(&delegate->notifier(), m_notifier.get());
    EXPECT_EQ(m_notifiersMade, 1);
    // The quick-add panel opens centred, takes the keyboard and hides when it loses focus. The
    // idle panel sits top-trailing, takes no keys and stays put.
    EXPECT_EQ(&delegate->quickAddPanel(), &delegate->quickAddPanel());
    EXPECT_EQ(delegate->quickAddPanel().placement(), PanelController::Placement::Spotlight);
    EXPECT_TRUE(delegate->quickAddPanel().takesKey());
    EXPECT_TRUE(delegate->quickAddPanel().hidesWhenInactive());
    EXPECT_EQ(delegate->idlePanel().placement(), PanelController::Placement::TopTrailing);
    EXPECT_FALSE(delegate->idlePanel().takesKey());
    EXPECT_FALSE(delegate->idlePanel().hidesWhenInactive());
}

TEST_F(AppDelegateTest, LaunchingRegistersTheShortcutAndStoresWhetherItWorked)
{
    // Runs once with the shortcut granted and once refused. Each round uses a fresh record, so the
    // counts start at zero.
    for (const bool grant : { true, false }) {
        m_hotKey = std::make_shared<FakeHotKey::Record>();
        m_hotKey->grant = grant;
        auto delegate = launched(false);
        EXPECT_EQ(m_hotKey->registered, QList<QKeyCombination> { Shortcuts::quickAdd });
        EXPECT_EQ(delegate->model().hotKeyAvailable(), grant);
        ASSERT_NE(delegate->trayLabel(), nullptr);
        EXPECT_EQ(delegate->trayLabel()->tray()->contextMenu(), delegate->statusMenu());

        // At the end only a shortcut that was registered is released, once.
        delegate->applicationWillTerminate();
        // The second call checks that terminating twice still unregisters at most once.
        delegate->applicationWillTerminate();
        EXPECT_EQ(m_hotKey->unregistrations, grant ? 1 : 0);
    }
}

TEST_F(AppDelegateTest, AShortcutBoundOrWithdrawnLaterReachesTheModel)
{
    m_hotKey->grant = false;
    auto delegate = launched(true);
    ASSERT_FALSE(delegate->model().hotKeyAvailable());
    // Emitting registrationChanged on the delegate's own hot key checks that a later change
    // reaches the model in both directions.
    Q_EMIT delegate->hotKey()->registrationChanged(true);
    EXPECT_TRUE(delegate->model().hotKeyAvailable());
    Q_EMIT delegate->hotKey()->registrationChanged(false);
    EXPECT_FALSE(delegate->model().hotKeyAvailable());
}

TEST_F(AppDelegateTest, TheShortcutTogglesQuickAddOnlyWhenSignedIn)
{
    auto signedOut = launched(false);
    m_hotKey->press();
    // settle() gives a deferred show the chance to happen before the panel is checked.
    settle();
    EXPECT_FALSE(signedOut->quickAddPanel().isVisible());
    // Destroys the signed-out delegate, so only one delegate reacts from here on.
    signedOut.reset();

    m_hotKey = std::make_shared<FakeHotKey::Record>();
    auto delegate = launched(true);
    AppModel& model = delegate->model();
    // focusRequest rises by one each time the panel appears, as the checks below show.
    const qint64 focus = model.focusRequest();
    m_hotKey->press();
    PanelController& panel = delegate->quickAddPanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_NE(qobject_cast<QuickAddPanelView*>(panel.content()), nullptr);
    EXPECT_EQ(panel.panel()->size(), AppDelegate::quickAddSize);
    // Showing the panel asks the field for focus once.
    EXPECT_EQ(model.focusRequest(), focus + 1);
    EXPECT_TRUE(waitUntil([&] { return panel.panel()->isActiveWindow(); }));

    m_hotKey->press();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(model.focusRequest(), focus + 1); // hiding does not count as an appearance

    // Shown again, then a successful quick add closes it.
    delegate->showQuickAdd();
    ASSERT_TRUE(panel.isVisible());
    // A successful quick add signalled by the model hides the panel at once.
    Q_EMIT model.quickAddDone();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(AppDelegateTest, TheShortcutPressedInTheOpenPopoverOpensQuickAddInItsPlace)
{
    auto delegate = launched(true);
    delegate->openPopover();
    PopoverWindow& popover = *delegate->popover();
    ASSERT_TRUE(waitUntil([&] { return popover.window()->isActiveWindow() && QApplication::focusWidget(); }));
    // The popover holds the keyboard (on X11 the global shortcut then never fires): its own field
    // has the focus when the keys come.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier);
    PanelController& panel = delegate->quickAddPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(popover.isVisible());
    // The Ctrl+Alt+Space click typed nothing into the field.
    EXPECT_EQ(delegate->model().quickAddText(), QString());

    // The global shortcut closes the popover just the same.
    panel.hide();
    delegate->openPopover();
    ASSERT_TRUE(popover.isVisible());
    m_hotKey->press();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(AppDelegateTest, ATrayClickOpensThePopoverInPlaceOfQuickAddOnTheSameSentence)
{
    auto delegate = launched(true);
    ASSERT_TRUE(typedInQuickAdd(*delegate, QStringLiteral("1h design")));
    PanelController& panel = delegate->quickAddPanel();

    delegate->openPopover();
    PopoverWindow& popover = *delegate->popover();
    EXPECT_TRUE(popover.isVisible());
    EXPECT_FALSE(panel.isVisible());
    // The popover's own quick-add field now holds the sentence typed into the panel.
    InputField* field = popover.view()->findChild<ReadyView*>()->quickAdd()->field();
    EXPECT_EQ(field->text(), QStringLiteral("1h design"));
    EXPECT_TRUE(waitUntil([&] { return field->isFocused(); }));
}

TEST_F(AppDelegateTest, TheShortcutOnAPanelStillWithoutTheKeyboardGivesItTheKeyboardRatherThanClosingIt)
{
    auto delegate = launched(true);
    PanelController& panel = delegate->quickAddPanel();
    m_hotKey->press();
    ASSERT_TRUE(panel.isVisible());
    // The desktop has not given it the keyboard yet (it may never, on Wayland).
    ASSERT_FALSE(panel.panel()->isActiveWindow());
    // A press while the panel is visible but not yet active keeps it open and waits for it to take
    // the keyboard. Only a press once it is active closes it.
    m_hotKey->press();
    EXPECT_TRUE(panel.isVisible());
    ASSERT_TRUE(waitUntil([&] { return panel.panel()->isActiveWindow(); }));
    m_hotKey->press();
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(AppDelegateTest, AWindowTakingThePlaceOfAnotherKeepsTheKeyboardWhileTheDesktopHandsItBack)
{
    // Each opens its window as the other closes; the window that takes the keyboard.
    struct Case {
        const char* name;
        // Performs the switch and returns the window that should end up with the keyboard.
        std::function<QWidget*(AppDelegate&)> handOver;
    };
    const Case cases[] = {
        { "a tray click right after a save opens the popover",
            [](AppDelegate& delegate) -> QWidget* {
                delegate.showQuickAdd();
                PanelController& panel = delegate.quickAddPanel();
                EXPECT_TRUE(waitUntil([&] { return panel.panel()->isActiveWindow(); }));
                Q_EMIT delegate.model().quickAddDone();
                delegate.openPopover();
                return delegate.popover()->window();
            } },
        { "the shortcut in the popover opens quick add",
            [](AppDelegate& delegate) -> QWidget* {
                delegate.openPopover();
                EXPECT_TRUE(waitUntil([&] { return delegate.popover()->window()->isActiveWindow(); }));
                delegate.showQuickAdd();
                return delegate.quickAddPanel().panel();
            } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A session where the popover is a window that takes the keyboard, not a popup: XWayland's.
        const std::optional<QByteArray> sessionType
            = qEnvironmentVariableIsSet("XDG_SESSION_TYPE") ? std::optional(qgetenv("XDG_SESSION_TYPE")) : std::nullopt;
        qputenv("XDG_SESSION_TYPE", "wayland");
        auto delegate = launched(true);
        if (sessionType)
            qputenv("XDG_SESSION_TYPE", *sessionType);
        else
            qunsetenv("XDG_SESSION_TYPE");

        // Only once the new window has the keyboard does the desktop hand it back to the
        // application the user was in before (a window that takes it, here).
        QWidget* window = test.handOver(*delegate);
        ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
        // Shows a foreign 200×80 window at (40,500) and activates it, playing the other
        // application taking the keyboard.
        const auto takeTheKeyboard = [](QWidget& other) {
            other.setGeometry(40, 500, 200, 80);
            other.show();
            other.activateWindow();
        };
        QWidget before;
        takeTheKeyboard(before);
        // After 300 ms the new window must still be shown and must win the keyboard back.
        pump(300ms);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));

        // Later, the user going to another window closes it as ever.
        QTest::qWait(KeyboardHandBack::settlingMs);
        // After the settling time, losing the keyboard to another window closes the panel or
        // popover as usual.
        QWidget elsewhere;
        takeTheKeyboard(elsewhere);
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    }
}

TEST_F(AppDelegateTest, EscapeInTheEmptyQuickAddFieldClosesThePanel)
{
    auto delegate = launched(true);
    delegate->showQuickAdd();
    PanelController& panel = delegate->quickAddPanel();
    ASSERT_TRUE(waitUntil([&] { return panel.panel()->isActiveWindow(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
}

TEST_F(AppDelegateTest, TheAwayPanelShowsAndHidesAtTheModelsWordWithoutTakingTheKeyboard)
{
    auto delegate = launched(true);
    // Emitting true and then false shows and hides the panel, which must stay inactive throughout.
    Q_EMIT delegate->model().idlePromptToggled(false); // never shown: nothing happens
    Q_EMIT delegate->model().idlePromptToggled(true);
    PanelController& panel = delegate->idlePanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_NE(qobject_cast<IdlePanelView*>(panel.content()), nullptr);
    EXPECT_EQ(panel.panel()->size(), AppDelegate::idleSize);
    // Gives the window system 100 ms to activate the panel. It must still not hold the keyboard.
    pump(100ms);
    EXPECT_FALSE(panel.panel()->isActiveWindow());
    Q_EMIT delegate->model().idlePromptToggled(false);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(AppDelegateTest, AnAwayQuestionOpensItsPanelAndAnsweringItClosesIt)
{
    auto delegate = launched(true,
        { entry(QStringLiteral("run"), 3, QStringLiteral("2025-11-19"), 10, 100, now().addSecs(-1800), 0,
            now().addSecs(-1800)) });
    AppModel& model = delegate->model();
    // An away period of 1200 s that ends now.
    Q_EMIT model.idleMonitor().away(AwayPeriod { now().addSecs(-1200), now() });
    PanelController& panel = delegate->idlePanel();
    ASSERT_TRUE(panel.isVisible());
    auto* view = qobject_cast<IdlePanelView*>(panel.content());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->promptCard(), nullptr);
    // Answering with the keep button clears the pending idle question and closes the panel.
    child<QAbstractButton>(view->promptCard(), "keepButton")->click();
    EXPECT_FALSE(model.pendingIdle());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(AppDelegateTest, TheStatusMenuFollowsThePhaseTheTimerAndTheWritePermission)
{
    auto signedOut = launched(false);
    // Signed out, the menu offers only sign-in and quit.
    EXPECT_EQ(menuTitles(*signedOut->statusMenu()),
        (QStringList {
            QStringLiteral("Sign in to Quillmoor"), QStringLiteral("---"), QStringLiteral("Quit Quillmoor") }));
    signedOut.reset();

    auto delegate = launched(
        true, { entry(QStringLiteral("run"), 3, QStringLiteral("2025-11-19"), 10, 100, now(), 0, now().addSecs(-60)) });
    EXPECT_EQ(menuTitles(*delegate->statusMenu()),
        (QStringList { QStringLiteral("Show the timer"), QStringLiteral("Stop the timer"), QStringLiteral("Quick add…"),
            QStringLiteral("Open Quillmoor"), QStringLiteral("---"), QStringLiteral("Quit Quillmoor") }));

    // Each entry does what it says.
    menuItem(*delegate->statusMenu(), QStringLiteral("Stop the timer"))->trigger();
    EXPECT_FALSE(delegate->model().running());
    EXPECT_FALSE(menuTitles(*delegate->statusMenu()).contains(QStringLiteral("Stop the timer")));
    menuItem(*delegate->statusMenu(), QStringLiteral("Open Quillmoor"))->trigger();
    // m_services.opened records every URL the app asked to open.
    EXPECT_EQ(m_services.opened->constLast(), QUrl(QStringLiteral("https://app.quillmoor.app/")));
    menuItem(*delegate->statusMenu(), QStringLiteral("Quick add…"))->trigger();
    EXPECT_TRUE(delegate->quickAddPanel().isVisible());
    delegate->quickAddPanel().hide();
    menuItem(*delegate->statusMenu(), QStringLiteral("Show the timer"))->trigger();
    ASSERT_TRUE(delegate->popover()->isVisible());
    // "Show the timer" opens the popover on the ready screen.
    EXPECT_NE(qobject_cast<ReadyView*>(delegate->popover()->view()->screen()), nullptr);
}

TEST_F(AppDelegateTest, ControlAndALeftClickPopsTheMenuUpAtTheMouseWhenTheTrayKeepsItsPlaceToItself)
{
    auto delegate = launched(true);
    QMenu* menu = delegate->statusMenu();
    // The menu's top-left corner lands exactly at the point passed in.
    delegate->showStatusMenu(QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(300, 200));
    EXPECT_EQ(menuTitles(*menu).constFirst(), QStringLiteral("Show the timer"));
    menu->hide();
}

TEST_F(AppDelegateTest, ASecondStartsWishOpensThePopoverAndOtherURLsGoToTheModel)
{
    auto delegate = launched(false);
    EXPECT_FALSE(delegate->popover()->isVisible());
    // showURL opens the popover even when signed out, on the sign-in screen.
    delegate->handleURL(AppDelegate::showURL());
    ASSERT_TRUE(delegate->popover()->isVisible());
    EXPECT_NE(qobject_cast<SignInView*>(delegate->popover()->view()->screen()), nullptr);

    // No sign-in waits: the model is handed the redirect and ignores it.
    delegate->handleURL(QUrl(QStringLiteral("quillmoor://oauth/callback?code=c&state=s")));
    settle();
    EXPECT_EQ(delegate->model().phase(), Phase::SignedOut);

    // A sign-in that waits in the browser takes the redirect.
    m_services.clientIds->save(QStringLiteral("client-1")); // registered before: the page opens at once
    delegate->model().signIn();
    // Waits for the web sign-in session to exist before the redirect is handed over.
    ASSERT_TRUE(waitUntil([&] { return delegate->model().webAuth().hasSession(); }));
    EXPECT_EQ(delegate->model().phase(), Phase::SigningIn);
    // A redirect whose state does not match ends the waiting session.
    delegate->handleURL(QUrl(QStringLiteral("quillmoor://oauth/callback?code=c&state=wrong")));
    EXPECT_FALSE(delegate->model().webAuth().hasSession());
}

TEST_F(AppDelegateTest, TheQuickAddCommandTogglesThePanelOfTheRunningApp)
{
    // The relay of the running app, wired as the program wires it, in a runtime folder of its own.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The temporary runtime folder is readable, writable and enterable by its owner only.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The socket name includes the effective user id, so the command run below finds this relay
    // through XDG_RUNTIME_DIR.
    CallbackRelay relay(
        QStringLiteral("quillmoor"), runtime.filePath(QStringLiteral("quillmoor-callback-%1").arg(geteuid())));
    ASSERT_TRUE(relay.listen()) << relay.errorString().toStdString();
    auto delegate = launched(true);
    QObject::connect(&relay, &CallbackRelay::received, delegate.get(), &AppDelegate::handleURL);

    const auto quickAdd = [&] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess command;
        command.setProcessEnvironment(environment);
        // Runs the real program with --quick-add, with its runtime folder pointed at this relay.
        command.start(QStringLiteral(QUILLMOOR_PROGRAM), { QStringLiteral("--quick-add") });
        const bool ended = waitUntil([&] { return command.state() == QProcess::NotRunning; }, 15s);
        // Gives the exit code, or −1 on a crash or a run longer than 15 s.
        return ended && command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    };
    PanelController& panel = delegate->quickAddPanel();
    ASSERT_EQ(quickAdd(), 0);
    EXPECT_TRUE(waitUntil([&] { return panel.isVisible(); }));
    EXPECT_NE(qobject_cast<QuickAddPanelView*>(panel.content()), nullptr);
    // A second command hides the panel again, so the command toggles it.
    ASSERT_EQ(quickAdd(), 0);
    EXPECT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
}

TEST_F(AppDelegateScreenReaderTest, TheFieldReadAsFocusedIsTheOneThatTakesTheKeys)
{
    auto delegate = launched(true);
    // Escape in the field with text clears it, and the panel stays.
    ASSERT_TRUE(typedInQuickAdd(*delegate, QStringLiteral("ab")));
    PanelController& panel = delegate->quickAddPanel();
    // Escape in a field with text clears the text, and the panel stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(panel.isVisible());
    ASSERT_EQ(delegate->model().quickAddText(), QString());

    // A click on the tray opens the popover; the keys go to its field.
    delegate->openPopover();
    PopoverWindow& popover = *delegate->popover();
    InputField* field = popover.view()->findChild<ReadyView*>()->quickAdd()->field();
    ASSERT_TRUE(waitUntil([&] { return field->isFocused(); }));

    // A text node that the bus reports as focused.
    const auto focusedField = [](const AtSpiNode& node) { return node.role == u"text" && node.focused; };
    std::optional<AtSpiNode> tree;
    waitUntil(
        [&] {
            tree = m_bus->thisApplication();
            return tree && tree->find(focusedField);
        },
        10s);
    ASSERT_TRUE(tree) << "the registry lists no application of this process";
    QStringList windows;
    // Collects the name of each window that holds a focused text field. Exactly one such window,
    // the popover, must be found.
    for (const AtSpiNode& window : tree->children) {
        if (window.find(focusedField))
            windows.append(window.name);
    }
    EXPECT_EQ(windows, QStringList { popover.window()->windowTitle() }) << tree->dump().toStdString();
    // One quick-add field on screen: the panel closed as the popover opened.
    EXPECT_FALSE(panel.isVisible());
}
