/*
 * Builds the tray icon's secondary-click menu. entries() picks the entries for the sign-in,
 * running and write state, title() and keyEquivalent() give each its text and keys, and actionOf()
 * picks which of the caller's closures it runs. fill() empties a menu and adds one ClosureMenuItem
 * per entry, and installs once per menu a KeyEquivalents filter that runs an item whose shortcut
 * matches a key pressed while the menu is open; make() is fill() on a new menu.
 */
#include "UI/Screens/StatusMenu.h"

#include "Core/KitBundleToken.h"
#include "UI/Kit/ClosureMenuItem.h"

#include <QKeyEvent>
#include <QMenu>

namespace quillmoor::StatusMenu {

namespace {

// Object name of the filter, which lets fill() find it and install it only once however often the
// same menu is refilled.
constexpr const char* keyEquivalentsName = "quillmoor-status-menu-keys";

// Qt runs an action's shortcut only while a window that shows the action is active, and an open
// popup menu does not count for its own items: the menu matches the keys of its items itself. It
// also stays open on Alt, which would otherwise close it before Control-Alt-Space is complete.
class KeyEquivalents final : public QObject {
public:
    explicit KeyEquivalents(QMenu& menu)
        : QObject(&menu)
        , m_menu(menu)
    {
        setObjectName(QLatin1String(keyEquivalentsName));
        menu.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses sent to this menu are handled; every other event passes on.
        if (watched != &m_menu || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // A lone Alt press is swallowed so the menu stays open while Control-Alt-Space is being
        // typed.
        if (key->key() == Qt::Key_Alt)
            return true;
        // The keypad modifier is dropped so a key pressed on the numeric keypad matches the same
        // shortcut as the main keyboard's.
        const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        // The first enabled action whose shortcut equals the pressed keys wins: the menu is
        // hidden, the action runs, and the key is consumed.
        for (QAction* action : m_menu.actions()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                m_menu.hide();
                action->trigger();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu& m_menu;
};

std::function<void()> actionOf(Entry entry, const Actions& actions)
{
    // Show the timer and Sign in both open the popover; the separator gets an empty function.
    switch (entry) {
    case Entry::ShowTimer:
    case Entry::SignIn:
        return actions.showPopover;
    case Entry::StopTimer:
        return actions.stopTimer;
    case Entry::QuickAdd:
        return actions.quickAdd;
    case Entry::OpenWebApp:
        return actions.openWebApp;
    case Entry::Quit:
        return actions.quit;
    case Entry::Separator:
        break;
    }
    return {};
}

} // namespace

QList<Entry> entries(bool signedIn, bool running, bool canWrite)
{
    // Example: signed in, a timer running, no write access gives Show the timer, Open Quillmoor,
    // separator, Quit.
    if (!signedIn)
        return { Entry::SignIn, Entry::Separator, Entry::Quit };
    QList<Entry> list { Entry::ShowTimer };
    if (running && canWrite)
        list.append(Entry::StopTimer);
    if (canWrite)
        list.append(Entry::QuickAdd);
    list.append({ Entry::OpenWebApp, Entry::Separator, Entry::Quit });
    return list;
}

QString title(Entry entry)
{
    switch (entry) {
    case Entry::ShowTimer:
        return KitBundleToken::text(
            "Show the timer", "Menu of the menu-bar icon (secondary click): opens the Quillmoor popover.");
    case Entry::SignIn:
        return KitBundleToken::text("Sign in to Quillmoor");
    case Entry::StopTimer:
        return KitBundleToken::text(
            "Stop the timer", "Menu of the menu-bar icon (secondary click): stops the running timer.");
    case Entry::QuickAdd:
        return KitBundleToken::text(
            "Quick add…", "Menu of the menu-bar icon (secondary click): opens the quick add window (Ctrl+Alt+Space).");
    case Entry::OpenWebApp:
        return KitBundleToken::text("Open Quillmoor");
    case Entry::Quit:
        return KitBundleToken::text("Quit Quillmoor");
    case Entry::Separator:
        break;
    }
    return {};
}

QKeySequence keyEquivalent(Entry entry, bool shortcutRegistered)
{
    switch (entry) {
    case Entry::QuickAdd:
        // Shown beside the item, the key would promise quick add from anywhere.
        return shortcutRegistered ? QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_Space)
                                  : QKeySequence();
    case Entry::Quit:
        return QKeySequence(Qt::ControlModifier | Qt::Key_Q);
    default:
        return {};
    }
}

QMenu* make(
    bool signedIn, bool running, bool canWrite, bool shortcutRegistered, const Actions& actions, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    fill(*menu, signedIn, running, canWrite, shortcutRegistered, actions);
    return menu;
}

void fill(QMenu& menu, bool signedIn, bool running, bool canWrite, bool shortcutRegistered, const Actions& actions)
{
    // Only a direct child with the filter's name counts, so a second filter is never added.
    if (!menu.findChild<QObject*>(QLatin1String(keyEquivalentsName), Qt::FindDirectChildrenOnly))
        new KeyEquivalents(menu);
    // Later, not at once: the menu may be refilled from inside the action of one of its items.
    for (QAction* action : menu.actions()) {
        menu.removeAction(action);
        // Only actions the menu owns are deleted; actions owned elsewhere are just taken off the
        // menu.
        if (action->parent() == &menu)
            action->deleteLater();
    }
    for (const Entry entry : entries(signedIn, running, canWrite)) {
        if (entry == Entry::Separator) {
            menu.addSeparator();
            continue;
        }
        // Parented to the menu, so the next fill() deletes it.
        auto* item = new ClosureMenuItem(title(entry), actionOf(entry, actions), &menu);
        // Entries without keys get an empty sequence, which the filter skips.
        item->setShortcut(keyEquivalent(entry, shortcutRegistered));
        menu.addAction(item);
    }
}

} // namespace quillmoor::StatusMenu
