/*
 * Tests the status menu from two sides: the entry list that StatusMenu::entries derives from
 * sign-in, a running timer and write permission, and the QMenu that make and fill build from that
 * list, with titles, shortcuts and one closure per item. A Recorder supplies the closures and logs
 * each one's name when it runs, so a test can trigger actions or send keys and then compare the
 * log. The refill test shows that fill may be called again on the same menu from inside an item's
 * own action, and that the replaced items are deleted only once deferred deletes are processed.
 */
#include "UI/Screens/StatusMenu.h"
#include "Core/AppLanguage.h"
#include "UI/Kit/ClosureMenuItem.h"
#include "support/MenuTitles.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmoor;
using Entry = StatusMenu::Entry;

namespace {

// Which action ran, by name, for each item chosen.
struct Recorder {
    // Names are appended in the order the closures run; a test clears the list between phases so
    // each comparison sees only its own triggers.
    QStringList ran;

    // Builds a fresh set of closures on each call; they capture this, so the Recorder must outlive
    // every menu made from them, which each test ensures by declaring it before the menu.
    StatusMenu::Actions actions()
    {
        // The outer lambda returns an inner closure that keeps the name pointer; string literals
        // live for the whole program, so the pointer stays valid.
        auto record = [this](const char* name) { return [this, name] { ran.append(QString::fromLatin1(name)); }; };
        // Braced in the field order of StatusMenu::Actions, so swapping two names here would make
        // the trigger test report the wrong action.
        return { record("showPopover"), record("stopTimer"), record("quickAdd"), record("openWebApp"), record("quit") };
    }
};

} // namespace

TEST(StatusMenu, EntriesFollowTheSignInTheTimerAndTheWritePermission)
{
    // One table row: the three inputs and the exact entry list expected, order included.
    struct Case {
        bool signedIn, running, canWrite;
        QList<Entry> expected;
    };
    const QList<Case> cases {
        // Signed out, whatever else holds.
        { false, false, false, { Entry::SignIn, Entry::Separator, Entry::Quit } },
        { false, true, true, { Entry::SignIn, Entry::Separator, Entry::Quit } },
        { true, false, true, { Entry::ShowTimer, Entry::QuickAdd, Entry::OpenWebApp, Entry::Separator, Entry::Quit } },
        { true, true, true,
            { Entry::ShowTimer, Entry::StopTimer, Entry::QuickAdd, Entry::OpenWebApp, Entry::Separator, Entry::Quit } },
        // Read-only: neither stopping nor quick add, even with a timer running.
        { true, true, false, { Entry::ShowTimer, Entry::OpenWebApp, Entry::Separator, Entry::Quit } },
        { true, false, false, { Entry::ShowTimer, Entry::OpenWebApp, Entry::Separator, Entry::Quit } },
    };
    // The streamed flags print as digits, for example 110 for signed in, running and read-only, so
    // a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(StatusMenu::entries(c.signedIn, c.running, c.canWrite), c.expected)
            << c.signedIn << c.running << c.canWrite;
}

TEST(StatusMenu, TheMenuShowsTheTitlesInOrderAllEnabled)
{
    Recorder recorder;
    // With all four flags true this is the fullest menu: six actions, the separator included.
    const std::unique_ptr<QMenu> menu(StatusMenu::make(true, true, true, true, recorder.actions()));
    EXPECT_EQ(test::menuTitles(*menu),
        (QStringList { QStringLiteral("Show the timer"), QStringLiteral("Stop the timer"), QStringLiteral("Quick add…"),
            QStringLiteral("Open Quillmoor"), QStringLiteral("---"), QStringLiteral("Quit Quillmoor") }));
    // The separator is one of the actions too, so it must also report enabled.
    for (const QAction* action : menu->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();

    // Signed out, the other flags no longer matter: only sign-in, a separator and quit remain.
    const std::unique_ptr<QMenu> signedOut(StatusMenu::make(false, false, true, true, recorder.actions()));
    EXPECT_EQ(test::menuTitles(*signedOut),
        (QStringList {
            QStringLiteral("Sign in to Quillmoor"), QStringLiteral("---"), QStringLiteral("Quit Quillmoor") }));
}

TEST(StatusMenu, EachItemRunsItsActionAndSignInOpensThePopoverLikeShowTheTimer)
{
    Recorder recorder;
    const std::unique_ptr<QMenu> menu(StatusMenu::make(true, true, true, true, recorder.actions()));
    // Triggers every action in order; the separator records nothing, so six actions yield five
    // names.
    for (QAction* action : menu->actions())
        action->trigger();
    EXPECT_EQ(recorder.ran,
        (QStringList { QStringLiteral("showPopover"), QStringLiteral("stopTimer"), QStringLiteral("quickAdd"),
            QStringLiteral("openWebApp"), QStringLiteral("quit") }));

    recorder.ran.clear();
    const std::unique_ptr<QMenu> signedOut(StatusMenu::make(false, false, false, true, recorder.actions()));
    // The first signed-out action is sign-in, and it runs showPopover, the same closure as show
    // the timer.
    signedOut->actions().constFirst()->trigger();
    EXPECT_EQ(recorder.ran, QStringList { QStringLiteral("showPopover") });
}

TEST(StatusMenu, QuickAddCarriesItsShortcutWhileItIsRegisteredAndQuitAlways)
{
    // Ctrl+Alt+Space, which quick add shows only while it is registered.
    const QKeySequence quickAdd(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space);
    for (const bool registered : { true, false }) {
        SCOPED_TRACE(registered ? "registered" : "not registered");
        Recorder recorder;
        // The timer is stopped here, so there is no stop item; only the fourth flag differs
        // between the loop's two passes.
        const std::unique_ptr<QMenu> menu(StatusMenu::make(true, false, true, registered, recorder.actions()));
        // Keyed by title; looking up an absent title yields an empty sequence, which is why quick
        // add's presence is asserted first.
        QHash<QString, QKeySequence> shortcuts;
        for (const QAction* action : menu->actions())
            shortcuts.insert(action->text(), action->shortcut());
        ASSERT_TRUE(shortcuts.contains(QStringLiteral("Quick add…")));
        // Shown beside the item, the key would promise a shortcut the desktop does not give.
        EXPECT_EQ(shortcuts.value(QStringLiteral("Quick add…")), registered ? quickAdd : QKeySequence());
        // Quit shows Ctrl+Q whether or not the quick add shortcut is registered.
        EXPECT_EQ(shortcuts.value(QStringLiteral("Quit Quillmoor")), QKeySequence(Qt::ControlModifier | Qt::Key_Q));
        EXPECT_TRUE(shortcuts.value(QStringLiteral("Show the timer")).isEmpty());
        EXPECT_TRUE(shortcuts.value(QStringLiteral("Open Quillmoor")).isEmpty());
    }
}

TEST(StatusMenu, RefillingFromAnItemsOwnActionKeepsThatItemAliveUntilItReturns)
{
    QMenu menu;
    Recorder recorder;
    StatusMenu::Actions actions = recorder.actions();
    // Stopping the timer changes the state, and the delegate refills the menu at once.
    actions.stopTimer = [&] { StatusMenu::fill(menu, true, false, true, true, recorder.actions()); };
    StatusMenu::fill(menu, true, true, true, true, actions);
    // Index 1 is the stop item, because show the timer comes first when the user is signed in and
    // the timer is running.
    QAction* stop = menu.actions().at(1);
    ASSERT_EQ(stop->text(), QStringLiteral("Stop the timer"));
    const QPointer<QAction> guard(stop);
    stop->trigger();
    EXPECT_TRUE(guard); // deleted later, not inside its own trigger
    // After the refill the items are show, quick add, open, separator and quit, which makes 5, as
    // the stopped-timer row of the entry table gives.
    EXPECT_EQ(test::menuTitles(menu).size(), 5);
    // Processing deferred deletes destroys the replaced stop action, and the guard then reads
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

TEST(StatusMenu, TitlesAreLocalized)
{
    // The language is switched only long enough to read two titles and is restored before any
    // assertion, so a failure cannot leave later tests in German.
    AppLanguage::setCode(QStringLiteral("de"));
    const QString quit = StatusMenu::title(Entry::Quit);
    const QString separator = StatusMenu::title(Entry::Separator);
    AppLanguage::setCode(QStringLiteral("en"));
    EXPECT_EQ(StatusMenu::title(Entry::Quit), QStringLiteral("Quit Quillmoor"));
    EXPECT_NE(quit, QStringLiteral("Quit Quillmoor"));
    // A separator has no title in any language.
    EXPECT_TRUE(separator.isEmpty());
}

TEST(ClosureMenuItem, ChoosingItRunsItsActionAndItHasNoShortcut)
{
    int runs = 0;
    // Built from a title and a closure alone, with no shortcut given and none expected.
    ClosureMenuItem item(QStringLiteral("Stop the timer"), [&] { ++runs; });
    EXPECT_TRUE(item.shortcut().isEmpty());
    item.trigger();
    // trigger and fire each run the closure once, so the count reaches 2.
    item.fire();
    EXPECT_EQ(runs, 2);
}

TEST(StatusMenu, TheKeyboardEquivalentsChooseTheirItemsWhileTheMenuIsOpen)
{
    struct Case {
        QKeyCombination keys;
        QStringList ran;
        // Choosing an item closes the menu; a key that matches no item leaves it open.
        bool menuStaysOpen;
    };
    const QList<Case> cases {
        { Qt::ControlModifier | Qt::Key_Q, { QStringLiteral("quit") }, false },
        { Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space, { QStringLiteral("quickAdd") }, false },
        // Keys that are no item's equivalent choose nothing.
        { Qt::ControlModifier | Qt::Key_W, {}, true },
        { Qt::AltModifier | Qt::Key_Space, {}, true },
    };
    for (const Case& c : cases) {
        Recorder recorder;
        const std::unique_ptr<QMenu> menu(StatusMenu::make(true, true, true, true, recorder.actions()));
        // The menu is really popped up, so the key events reach it as the active popup.
        menu->popup(QPoint(100, 100));
        ASSERT_TRUE(
            test::waitUntil([&] { return menu->isVisible() && QApplication::activePopupWidget() == menu.get(); }));
        QTest::keyClick(menu.get(), c.keys.key(), c.keys.keyboardModifiers());
        // Lets the chosen closure and the closing of the menu run before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.ran, c.ran) << QKeySequence(c.keys).toString().toStdString();
        EXPECT_EQ(menu->isVisible(), c.menuStaysOpen) << QKeySequence(c.keys).toString().toStdString();
        // Hides a menu that the unmatched keys left open before the next case builds its own.
        menu->hide();
    }
}
