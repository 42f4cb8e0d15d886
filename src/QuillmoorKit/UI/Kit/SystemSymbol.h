#pragma once

#include "UI/Theme/Palette.h"

#include <QFont>
#include <QWidget>

class QPainter;

namespace quillmoor {

// The few pictograms the views show beside texts, drawn as paths since the desktop has no common
// symbol font: a filled play triangle, a magnifying glass, a note with lines of text, a moon
// with a "z" (away), a gear wheel (settings) and a solid dot. Each is drawn in a square as high as its point size, with
// strokes as heavy as its weight, in one colour of the palette.
//
// As a widget it is a fixed square that screen readers pass over: every symbol of the views is
// decoration beside a text or inside a labelled button.
class SystemSymbol : public QWidget {
    Q_OBJECT

public:
    enum class Kind { PlayFill, MagnifyingGlass, NoteText, MoonZzzFill, Gearshape, CircleFill };

    using Role = QColor Palette::*;

    SystemSymbol(Kind kind, qreal points, QFont::Weight weight, Role color, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    Role color() const { return m_color; }
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    // Draws `kind` in `box` (a square) with strokes for `weight`.
    static void paint(QPainter& painter, Kind kind, const QRectF& box, const QColor& color, QFont::Weight weight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    qreal m_points;
    QFont::Weight m_weight;
    Role m_color;
    qreal m_opacity = 1;
};

} // namespace quillmoor
