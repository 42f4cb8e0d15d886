#pragma once

#include <QAccessible>

class QWidget;

// What a screen reader is told about the views' own widgets beyond their accessible name: the role
// of a widget that draws itself (a text, a card that groups others) and which widgets it should
// pass over (decorative symbols). Set both before the widget is first shown: the interface a screen
// reader gets for a widget is made once.
namespace quillmoor::Accessibility {

// Presents `widget` with `role` (StaticText for a text, Grouping for a container whose children
// stay reachable).
void setRole(QWidget* widget, QAccessible::Role role);

// Presents `widget` as invisible, so screen readers skip it.
void hide(QWidget* widget);

} // namespace quillmoor::Accessibility
