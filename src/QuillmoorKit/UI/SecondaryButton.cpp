#include "UI/SecondaryButton.h"

#include "UI/Typo.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmoor {

SecondaryButton::SecondaryButton(const QString& title, QWidget* parent)
    : WideButton(title, 32, parent)
{
}

void SecondaryButton::paintLabel(QPainter& painter, const Palette& palette)
{
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    painter.fillPath(shape, palette.surface);
    // A 1-wide line inside the edge: stroke the shape inset by half the width.
    QPainterPath border;
    border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    painter.strokePath(border, QPen(palette.lineControl, 1));
    paintTitle(painter, bounds.adjusted(8, 0, -8, 0), Typo::label(), palette.ink);
}

} // namespace quillmoor
