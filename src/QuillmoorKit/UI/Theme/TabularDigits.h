#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Texts with monospaced digits (durations, clocks), so that a number that ticks keeps its width.
// Qt 6.4 cannot switch on a font's tabular figures, so these texts are laid out by hand: every
// digit takes the advance of the font's widest digit and is centred in it; every other character
// keeps its own advance.
namespace quillmoor::TabularDigits {

// The advance each digit takes in `font`.
qreal digitAdvance(const QFont& font);

// The width of `text` laid out this way.
qreal width(const QFont& font, const QString& text);

// Where each character of `text` is drawn from, measured from the start of the text: a digit at
// the centre of its cell, any other character where its advance begins.
QList<qreal> offsets(const QFont& font, const QString& text);

// Draws `text` in the painter's font and pen with its baseline starting at `origin`.
void draw(QPainter& painter, const QPointF& origin, const QString& text);

// Draws `text` in `rect`, vertically centred, placed horizontally by `alignment` (left, centre
// or right).
void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text);

} // namespace quillmoor::TabularDigits
