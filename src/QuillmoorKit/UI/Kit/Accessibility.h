#pragma once

#include <QAccessible>

class QAbstractButton;
class QWidget;

// What a screen reader is told about the views' own widgets beyond their accessible name: the role
// of a widget that draws itself (a text, a card that groups others), which widgets it should pass
// over (decorative symbols) and which buttons are the options of a list. Set these before the
// widget is first shown: the interface a screen reader gets for a widget is made once.
namespace quillmoor::Accessibility {

// Presents `widget` with `role` (StaticText for a text, Grouping for a container whose children
// stay reachable).
void setRole(QWidget* widget, QAccessible::Role role);

// Presents `widget` as invisible, so screen readers skip it.
void hide(QWidget* widget);

// Counts `window`, a top-level window of the views, among the application's windows also while it
// is a popup window (the popover on X11), where screen readers look for it: Qt leaves popups (and so
// all that is inside them) out of the application's children. Call it before the application's
// accessible interface is first asked for, as at the start of the program.
void keepInApplication(QWidget* window);

// Presents `option`, a button in a list whose selection the keyboard moves from a field that keeps
// the focus, as a selectable item of that list (ListItem); its press action clicks it. It starts
// unselected.
void makeOption(QAbstractButton* option);

// Marks an option selected or not and tells screen readers what changed. A selected option that
// is `active` (the arrow keys moved the selection to it and the field that moves it has the
// keyboard) also reads as focused and is announced as the focus, so that a screen reader speaks it
// although the keyboard stays in the field.
void setSelected(QWidget* option, bool selected, bool active);

} // namespace quillmoor::Accessibility
