/*
 * Draws a SystemSymbol pictogram as a pressable button's label, in a fixed frame.
 */
#include "UI/Kit/SymbolButton.h"

namespace quillmoor {

SymbolButton::SymbolButton(SystemSymbol::Kind kind, qreal points, QFont::Weight weight, const QSize& frame,
    SystemSymbol::Role color, QWidget* parent)
    : PressableButton(parent)
    , m_kind(kind)
    , m_points(points)
    , m_weight(weight)
    , m_frame(frame)
    , m_color(color)
{
    setFixedSize(frame);
}

void SymbolButton::paintLabel(QPainter& painter, const Palette& palette)
{
    const QRectF area(rect());
    // A points-sized square around the centre: points 20 in a 28×28 frame spans 4 to 24.
    const QRectF box(area.center().x() - m_points / 2, area.center().y() - m_points / 2, m_points, m_points);
    SystemSymbol::paint(painter, m_kind, box, palette.*m_color, m_weight);
}

} // namespace quillmoor
