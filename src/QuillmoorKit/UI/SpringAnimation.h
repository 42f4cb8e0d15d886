#pragma once

#include <QVariantAnimation>

namespace quillmoor {

// An animation that moves its value like a critically damped spring of the given response
// (Motion::spring) and ends once the spring has settled. Restarting it from where a running one
// is starts the spring again at rest, without carrying the old motion's speed.
class SpringAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit SpringAnimation(double response, QObject* parent = nullptr);

    double response() const { return m_response; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    double m_response;
};

} // namespace quillmoor
