/*
 * Runs a QVariantAnimation whose duration is the spring's settling time. It replaces interpolation
 * so that the value follows Motion::spring of the elapsed seconds rather than the linear share.
 * `progress` builds either such a spring or, for Reduce Motion, a plain eased animation.
 */
#include "UI/Theme/SpringAnimation.h"

#include "UI/Theme/Motion.h"

#include <cmath>

namespace quillmoor {

SpringAnimation::SpringAnimation(double response, QObject* parent)
    : SpringAnimation(response, 1, parent)
{
}

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QVariantAnimation(parent)
    , m_response(response)
    , m_dampingFraction(dampingFraction)
{
    // Seconds are rounded up to whole milliseconds (0.3004 s gives 301 ms), so the animation never
    // stops before the spring settles.
    setDuration(static_cast<int>(std::ceil(Motion::springDuration(response, dampingFraction) * 1000)));
}

QVariantAnimation* SpringAnimation::progress(
    bool reduceMotion, double response, int easeOutMilliseconds, QObject* parent)
{
    QVariantAnimation* animation;
    if (reduceMotion) {
        animation = new QVariantAnimation(parent);
        animation->setDuration(easeOutMilliseconds);
        animation->setEasingCurve(Motion::easeOut());
    } else {
        // The single-response constructor uses damping 1, which means no overshoot.
        animation = new SpringAnimation(response, parent);
    }
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const
{
    // The easing curve stays linear, so `progress` is the share of the duration that has passed.
    const qreal position
        = progress >= 1 ? 1 : Motion::spring(m_response, m_dampingFraction, progress * duration() / 1000.0);
    return QVariantAnimation::interpolated(from, to, position);
}

} // namespace quillmoor
