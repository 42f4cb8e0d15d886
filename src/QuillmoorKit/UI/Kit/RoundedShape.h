#pragma once

#include <QColor>
#include <QPen>
#include <QRectF>

class QPainter;

// The rounded rectangles of the views' cards, fields and buttons. Qt has no continuous-curvature
// corner, so the corners are circular.
namespace quillmoor::RoundedShape {

void fill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);

// A border `width` wide drawn inside the shape's edge, so that it never spills out of `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width);
// The same with a pen of the caller's own (a dashed one, say), inset by half the pen's width.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QPen& pen);

} // namespace quillmoor::RoundedShape
