#include "UI/PanelCard.h"

#include "UI/Divider8.h"
#include "UI/Environment.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace quillmoor {

PanelCard::PanelCard(const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
{
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(255 * shadowOpacity)));
    // Qt's blur radius reaches as far as the shadow spreads: about twice a blur's own radius.
    shadow->setBlurRadius(look.shadowRadius * 2);
    shadow->setOffset(0, look.shadowOffset);
    setGraphicsEffect(shadow);
}

void PanelCard::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
    painter.fillPath(shape, palette.popover);
    if (m_look.outlined) {
        // Stroked inside the edge: half the line's width in.
        const qreal half = Divider8::thickness / 2;
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_look.radius - half, m_look.radius - half);
        painter.strokePath(inner, QPen(palette.line, Divider8::thickness));
    }
}

} // namespace quillmoor
