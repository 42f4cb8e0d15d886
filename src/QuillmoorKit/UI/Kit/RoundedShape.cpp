/*
 * Fills and strokes the views' rounded rectangles; the colour strokeInside builds a pen and passes
 * it to the pen overload.
 */
#include "UI/Kit/RoundedShape.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmoor::RoundedShape {

void fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, color);
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width)
{
    strokeInside(painter, rect, radius, QPen(color, width));
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QPen& pen)
{
    // The pen straddles its path: run the path half a width inside the edge.
    const qreal half = pen.widthF() / 2;
    // With radius 8 and width 1 the path is inset 0.5 with radius 7.5, so the stroke's outer edge
    // meets the rect's corner; the radius is floored at 0.
    const qreal inner = std::max<qreal>(0, radius - half);
    QPainterPath border;
    border.addRoundedRect(rect.adjusted(half, half, -half, -half), inner, inner);
    painter.strokePath(border, pen);
}

} // namespace quillmoor::RoundedShape
