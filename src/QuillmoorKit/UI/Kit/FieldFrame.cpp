/*
 * Picks the frame border from the highlight state, then paints the field fill and that border
 * inside the bounds.
 */
#include "UI/Kit/FieldFrame.h"

#include "UI/Kit/RoundedShape.h"

namespace quillmoor::FieldFrame {

Border border(const Palette& palette, bool highlighted, qreal restingOpacity)
{
    if (highlighted)
        return { palette.ink, 2 };
    QColor resting = palette.lineControl;
    // The resting opacity scales the colour's own alpha: 0.5 on an alpha of 0.8 gives 0.4.
    resting.setAlphaF(resting.alphaF() * restingOpacity);
    return { resting, 1 };
}

void paint(QPainter& painter, const QRectF& bounds, qreal radius, const Palette& palette, bool highlighted,
    qreal restingOpacity)
{
    RoundedShape::fill(painter, bounds, radius, palette.field);
    const Border edge = border(palette, highlighted, restingOpacity);
    RoundedShape::strokeInside(painter, bounds, radius, edge.color, edge.width);
}

} // namespace quillmoor::FieldFrame
