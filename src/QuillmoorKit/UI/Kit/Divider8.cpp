/*
 * Draws the hairline both for the widget itself and, through the static paint, for views that lay
 * it over an edge of their own.
 */
#include "UI/Kit/Divider8.h"

#include "UI/Theme/Environment.h"

#include <QPainter>

namespace quillmoor {

Divider8::Divider8(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void Divider8::paint(QPainter& painter, qreal left, qreal top, qreal width, const Palette& palette)
{
    // Saving and restoring keeps the antialiasing hint set here from leaking into the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(left, top, width, thickness), palette.line);
    painter.restore();
}

void Divider8::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, 0, 0, width(), Environment::palette(this));
}

} // namespace quillmoor
