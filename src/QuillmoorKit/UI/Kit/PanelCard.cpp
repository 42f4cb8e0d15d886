#include "UI/Kit/PanelCard.h"

#include "UI/Kit/Divider8.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Environment.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace quillmoor {

PanelCard::PanelCard(const Look& look, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
{
    // Without a compositing manager the panel has no clear margin to cast a shadow into.
    if (look.shadowRadius <= 0)
        return;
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
    RoundedShape::fill(painter, QRectF(rect()), m_look.radius, palette.popover);
    if (m_look.outlined)
        RoundedShape::strokeInside(painter, QRectF(rect()), m_look.radius, palette.line, Divider8::thickness);
}

} // namespace quillmoor
