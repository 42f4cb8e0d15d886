#pragma once

#include "UI/Theme/Palette.h"

#include <QWidget>

namespace quillmoor {

// A hairline: a band 0.5 high filled with `line`, as wide as offered, along the top of the widget.
// A widget cannot be half a pixel high, so the widget is 1 high and draws the band in its upper
// half (one device pixel on a double-density screen, a half-strength pixel otherwise). Views that
// lay the line over an edge of their own draw it with `paint`.
class Divider8 : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal thickness = 0.5;

    explicit Divider8(QWidget* parent = nullptr);

    // Draws the hairline from (left, top), `width` long.
    static void paint(QPainter& painter, qreal left, qreal top, qreal width, const Palette& palette);

    QSize sizeHint() const override { return { 0, 1 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmoor
