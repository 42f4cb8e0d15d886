#pragma once

#include <QGraphicsEffect>

namespace quillmoor {

// Draws a widget at an opacity and a scale anchored at the middle of its top edge: the look of a
// section that fades in while growing to its full size.
class FadeScaleEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit FadeScaleEffect(QObject* parent = nullptr);

    void setState(qreal opacity, qreal scale);
    qreal opacity() const { return m_opacity; }
    qreal scale() const { return m_scale; }

protected:
    void draw(QPainter* painter) override;

private:
    qreal m_opacity = 1;
    qreal m_scale = 1;
};

} // namespace quillmoor
