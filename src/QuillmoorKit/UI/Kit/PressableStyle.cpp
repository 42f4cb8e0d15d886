/*
 * Turns a press amount between 0 and 1 into a scale about the rect's centre and an opacity, each
 * blended linearly from released to pressed.
 */
#include "UI/Kit/PressableStyle.h"

#include <QPainter>

namespace quillmoor {

double PressableStyle::scale(double amount, bool reduceMotion)
{
    // Linear in amount: at 0.5 the factor is 1 − 0.04 × 0.5 = 0.98.
    return reduceMotion ? 1 : 1 - (1 - pressedScale) * amount;
}

double PressableStyle::opacity(double amount)
{
    return 1 - (1 - pressedOpacity) * amount;
}

void PressableStyle::apply(QPainter& painter, const QRectF& rect, double amount, bool reduceMotion)
{
    const double factor = scale(amount, reduceMotion);
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(factor, factor);
    painter.translate(-centre);
    painter.setOpacity(painter.opacity() * opacity(amount));
}

} // namespace quillmoor
