#pragma once

class QLayout;
class QWidget;

namespace quillmoor::WidgetRemoval {

// Takes `widget` off the screen now, and out of `layout` when one is given, and deletes it once
// control is back in the event loop: the widget may be the one whose click or key led here.
void later(QWidget* widget, QLayout* layout = nullptr);

} // namespace quillmoor::WidgetRemoval
