/*
 * Draws a small set of pictograms as painter paths scaled into a square box, either through the
 * static paint that buttons call or as a fixed-size widget that paints itself. Stroke width comes
 * from the weight as a share of the box, so strokes grow with the symbol. The widget is hidden
 * from screen readers and its opacity applies to the whole drawing.
 */
#include "UI/Kit/SystemSymbol.h"

#include "UI/Kit/Accessibility.h"
#include "UI/Theme/Environment.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <utility>

namespace quillmoor {

namespace {

// The stroke of a symbol as a share of its size: heavier weights draw thicker lines.
qreal strokeShare(QFont::Weight weight)
{
    // At a 20-point box, Bold gives 0.13 × 20 = 2.6 wide strokes and Normal gives 0.08 × 20 = 1.6.
    if (weight >= QFont::Bold)
        return 0.13;
    if (weight >= QFont::DemiBold)
        return 0.11;
    if (weight >= QFont::Medium)
        return 0.095;
    return 0.08;
}

} // namespace

SystemSymbol::SystemSymbol(Kind kind, qreal points, QFont::Weight weight, Role color, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_points(points)
    , m_weight(weight)
    , m_color(color)
{
    Accessibility::hide(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SystemSymbol::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize SystemSymbol::sizeHint() const
{
    // Rounds the point size up: 17.5 points gives an 18×18 hint.
    const int side = static_cast<int>(std::ceil(m_points));
    return { side, side };
}

void SystemSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    // The symbol takes the largest centred square: a 30×20 widget draws in a 20×20 box starting at
    // x 5.
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    paint(painter, m_kind, box, Environment::palette(this).*m_color, m_weight);
}

void SystemSymbol::paint(QPainter& painter, Kind kind, const QRectF& box, const QColor& color, QFont::Weight weight)
{
    // save and restore leave the caller's transform, hints, pen and brush as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths are in the same units as the coordinates, so they scale with the box too.
    painter.translate(box.topLeft());
    painter.scale(box.width(), box.height());
    // Coordinates below are shares of the box.
    QPen pen(color, strokeShare(weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
    case Kind::PlayFill: {
        QPainterPath triangle;
        triangle.moveTo(0.22, 0.12);
        triangle.lineTo(0.88, 0.5);
        triangle.lineTo(0.22, 0.88);
        triangle.closeSubpath();
        // A round-joined outline in the fill's colour softens the corners.
        painter.setPen(QPen(color, 0.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(triangle);
        break;
    }
    case Kind::MagnifyingGlass:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(0.42, 0.42), 0.3, 0.3);
        // The handle starts at the ring's edge on the diagonal: 0.42 + 0.3 × cos 45° ≈ 0.63.
        painter.drawLine(QPointF(0.64, 0.64), QPointF(0.9, 0.9));
        break;
    case Kind::NoteText:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.14, 0.14);
        painter.drawLine(QPointF(0.28, 0.36), QPointF(0.72, 0.36));
        painter.drawLine(QPointF(0.28, 0.52), QPointF(0.72, 0.52));
        painter.drawLine(QPointF(0.28, 0.68), QPointF(0.56, 0.68));
        break;
    case Kind::MoonZzzFill: {
        QPainterPath disc;
        disc.addEllipse(QPointF(0.42, 0.6), 0.36, 0.36);
        QPainterPath bite;
        bite.addEllipse(QPointF(0.64, 0.4), 0.3, 0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Taking an offset smaller disc out of the larger one leaves a crescent.
        painter.drawPath(disc.subtracted(bite));
        QPainterPath z;
        z.moveTo(0.66, 0.06);
        z.lineTo(0.94, 0.06);
        z.lineTo(0.66, 0.32);
        z.lineTo(0.94, 0.32);
        // The z's strokes are 0.8 of the weight's width, lighter than a full stroke.
        painter.setPen(QPen(color, strokeShare(weight) * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(z);
        break;
    }
    case Kind::Gearshape: {
        // Eight teeth with flat tops around a ring, its hole left open.
        constexpr int teeth = 8;
        constexpr qreal outer = 0.48;
        constexpr qreal root = 0.37;
        // Each tooth spans ±0.34 of a step at the root and ±0.2 at the tip, so teeth taper and
        // 0.32 of a step lies between neighbouring roots.
        const qreal step = 2 * std::numbers::pi / teeth;
        QPainterPath wheel;
        for (int i = 0; i < teeth; ++i) {
            // The first tooth points straight up, since y grows downward and −π/2 is the top.
            const qreal middle = i * step - std::numbers::pi / 2;
            const std::pair<qreal, qreal> corners[] = { { middle - step * 0.34, root }, { middle - step * 0.2, outer },
                { middle + step * 0.2, outer }, { middle + step * 0.34, root } };
            for (const auto& [angle, radius] : corners) {
                const QPointF point(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
                // The first corner starts the path and every later one joins it, giving one
                // outline of 32 corners.
                if (wheel.elementCount() == 0)
                    wheel.moveTo(point);
                else
                    wheel.lineTo(point);
            }
        }
        wheel.closeSubpath();
        wheel.addEllipse(QPointF(0.5, 0.5), 0.17, 0.17);
        // Odd-even filling turns the inner circle into a hole instead of painting over it.
        wheel.setFillRule(Qt::OddEvenFill);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(wheel);
        break;
    }
    case Kind::CircleFill:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Fills the whole box.
        painter.drawEllipse(QPointF(0.5, 0.5), 0.5, 0.5);
        break;
    }
    painter.restore();
}

} // namespace quillmoor
