#pragma once

#include <QList>

class QWidget;

// Where Tab and Shift+Tab go inside a window of the views. Qt's own chain follows the order the
// widgets were made, and the views make their sections as they come and go (a timer card that
// appears last would be reached after Quit); here the order is the order the layouts show them:
// top to bottom, and left to right along a row.
namespace quillmoor::FocusOrder {

// The widgets Tab stops at inside `root`, in layout order: shown, enabled and taking the focus by
// Tab. Scroll areas are no stops of their own: their content is.
QList<QWidget*> chain(const QWidget* root);

// Gives the focus to the stop after the focus widget of `root` (before it when `forward` is
// false), wrapping round at either end, and scrolls it into sight. Without a focus widget among
// the stops it starts at the first (or the last). False when `root` holds no stop.
bool move(QWidget* root, bool forward);

} // namespace quillmoor::FocusOrder
