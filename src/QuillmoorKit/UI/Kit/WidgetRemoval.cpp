/*
 * Takes a widget off screen and out of its layout at once, deleting it only later.
 */
#include "UI/Kit/WidgetRemoval.h"

#include <QLayout>
#include <QWidget>

namespace quillmoor::WidgetRemoval {

void later(QWidget* widget, QLayout* layout)
{
    if (layout)
        layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

} // namespace quillmoor::WidgetRemoval
