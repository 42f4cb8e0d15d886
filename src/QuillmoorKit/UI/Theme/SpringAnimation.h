#pragma once

#include <QVariantAnimation>

namespace quillmoor {

// An animation that moves its value like a spring of the given response (Motion::spring),
// critically damped unless given a smaller damping fraction, and ends once the spring has settled.
// Restarting it from where a running one is starts the spring again at rest, without carrying the
// old motion's speed.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(double response, QObject* parent = nullptr);
    SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

    // A new animation of a value from 0 to 1 (not started): a spring of `response` without
    // overshoot, or with Reduce Motion an ease-out over `easeOutMilliseconds`.
    static QVariantAnimation* progress(bool reduceMotion, double response, int easeOutMilliseconds, QObject* parent);

    double response() const { return m_response; }
    double dampingFraction() const { return m_dampingFraction; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    double m_response;
    double m_dampingFraction;
};

} // namespace quillmoor
