#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;

// The short menu of the tray icon's secondary click (right click, or Control and a left click):
// which entries it has for the current state, their titles and keyboard equivalents, and the menu
// built from them. The delegate builds it from three facts of the model and five actions of its own.
namespace quillmoor::StatusMenu {

enum class Entry { ShowTimer, SignIn, StopTimer, QuickAdd, OpenWebApp, Quit, Separator };

struct Actions {
    std::function<void()> showPopover;
    std::function<void()> stopTimer;
    std::function<void()> quickAdd;
    std::function<void()> openWebApp;
    std::function<void()> quit;
};

// Signed out: sign in, separator, quit. Signed in: show the timer; stop the timer when one runs and
// the account may write; quick add when it may write; open the web app, separator, quit.
QList<Entry> entries(bool signedIn, bool running, bool canWrite);

// The localized title; empty for the separator.
QString title(Entry entry);

// Control-Alt-Space for quick add while that global shortcut is registered (`shortcutRegistered`),
// Control-Q for quit, none for the others.
QKeySequence keyEquivalent(Entry entry, bool shortcutRegistered);

// A new menu with the entries of the state, every item enabled, each running its action.
QMenu* make(bool signedIn, bool running, bool canWrite, bool shortcutRegistered, const Actions& actions,
    QWidget* parent = nullptr);

// Replaces the items of `menu` with those make() would give it; the tray keeps one menu object.
void fill(QMenu& menu, bool signedIn, bool running, bool canWrite, bool shortcutRegistered, const Actions& actions);

} // namespace quillmoor::StatusMenu
