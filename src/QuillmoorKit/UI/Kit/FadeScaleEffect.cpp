/*
 * Holds an opacity and scale pair and, at each draw, paints the source widget's pixmap faded and
 * scaled about the middle of its top edge.
 */
#include "UI/Kit/FadeScaleEffect.h"

#include <QPainter>

namespace quillmoor {

FadeScaleEffect::FadeScaleEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void FadeScaleEffect::setState(qreal opacity, qreal scale)
{
    // Skips the repaint when neither value changes.
    if (opacity == m_opacity && scale == m_scale)
        return;
    m_opacity = opacity;
    m_scale = scale;
    update();
}

void FadeScaleEffect::draw(QPainter* painter)
{
    if (m_opacity <= 0)
        return;
    // At full opacity and scale 1 the source is drawn directly, without a pixmap copy.
    if (m_opacity >= 1 && m_scale == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the top centre before scaling, and back after, keeps that point fixed:
    // at scale 0.5 a widget spanning 0 to 100 spans 25 to 75 and keeps its top.
    painter->translate(bounds.center().x(), bounds.top());
    painter->scale(m_scale, m_scale);
    painter->translate(-bounds.center().x(), -bounds.top());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

} // namespace quillmoor
