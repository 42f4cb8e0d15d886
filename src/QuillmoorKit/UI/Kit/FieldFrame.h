#pragma once

#include "UI/Theme/Palette.h"

#include <QColor>
#include <QRectF>

class QPainter;

// The rounded frame around a text input of the views (quick add, the picker's search and notes):
// a `field` fill and a border inside its edge, `ink` and 2 wide while the frame is highlighted (its
// input has the keyboard, or for quick add holds text), otherwise `lineControl` 1 wide at its
// resting opacity.
namespace quillmoor::FieldFrame {

struct Border {
    QColor color;
    qreal width = 1;

    bool operator==(const Border&) const = default;
};

Border border(const Palette& palette, bool highlighted, qreal restingOpacity = 1);

void paint(QPainter& painter, const QRectF& bounds, qreal radius, const Palette& palette, bool highlighted,
    qreal restingOpacity = 1);

} // namespace quillmoor::FieldFrame
