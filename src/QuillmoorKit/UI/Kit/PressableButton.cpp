#include "UI/Kit/PressableButton.h"

#include "UI/Kit/PressableStyle.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/SpringAnimation.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

namespace quillmoor {

PressableButton::PressableButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_animation(new SpringAnimation(PressableStyle::response, this))
{
    setFocusPolicy(Qt::TabFocus);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_amount = value.toDouble();
        update();
    });
}

void PressableButton::paintTitle(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color) const
{
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

void PressableButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PressableStyle::apply(painter, QRectF(rect()), m_amount, Environment::reduceMotion(this));
    const Palette& palette = Environment::palette(this);
    paintLabel(painter, palette);
    if (!showsFocusRing())
        return;
    // The ring marks where the keyboard is: it neither shrinks nor dims with a press.
    painter.resetTransform();
    painter.setOpacity(1);
    const qreal inset = m_focusRing.inset;
    RoundedShape::strokeInside(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_focusRing.radius,
        palette.*m_focusRing.color, m_focusRing.width);
}

void PressableButton::setFocusRing(const FocusRing& ring)
{
    if (ring == m_focusRing)
        return;
    m_focusRing = ring;
    update();
}

bool PressableButton::showsFocusRing() const
{
    return hasFocus();
}

void PressableButton::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own key already; Return and Enter act at once, like a dialog's default.
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat() && isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool PressableButton::event(QEvent* event)
{
    // A button removed with deleteLater() is gone once the event is handled: nothing to follow.
    if (event->type() == QEvent::DeferredDelete)
        return QAbstractButton::event(event);
    const bool handled = QAbstractButton::event(event);
    // Presses, releases, the pointer leaving while pressed, a disabled button: each may change isDown().
    followPressedState();
    return handled;
}

void PressableButton::followPressedState()
{
    const bool pressed = isDown();
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    const double target = pressed ? 1 : 0;
    m_animation->stop();
    if (Environment::reduceMotion(this)) {
        m_amount = target;
        update();
        return;
    }
    m_animation->setStartValue(m_amount);
    m_animation->setEndValue(target);
    m_animation->start();
}

} // namespace quillmoor
