/*
 * Draws an outlined button: a surface fill, a 1-wide border inside its edge and the title, under
 * the press feedback PressableButton applies.
 */
#include "UI/Kit/SecondaryButton.h"

#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Typo.h"

#include <QPainter>

namespace quillmoor {

SecondaryButton::SecondaryButton(const QString& title, QWidget* parent)
    : WideButton(title, 32, parent)
{
    // Ring radius 8 matches the outline's corners.
    setFocusRing({ &Palette::ink, 8 });
}

void SecondaryButton::paintLabel(QPainter& painter, const Palette& palette)
{
    const QRectF bounds(rect());
    RoundedShape::fill(painter, bounds, 8, palette.surface);
    RoundedShape::strokeInside(painter, bounds, 8, palette.lineControl, 1);
    paintTitle(painter, bounds.adjusted(8, 0, -8, 0), Typo::label(), palette.ink);
}

} // namespace quillmoor
