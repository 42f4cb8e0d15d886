#include "UI/Kit/Presence.h"

#include "UI/Theme/Environment.h"
#include "UI/Theme/SpringAnimation.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <cmath>

namespace quillmoor {

Presence::Presence(QWidget* content, Transition transition, int gap, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_transition(transition)
    , m_gap(gap)
    , m_effect(new QGraphicsOpacityEffect(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content->setParent(this);
    content->hide();
    m_effect->setEnabled(false);
    content->setGraphicsEffect(m_effect);
}

void Presence::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    if (present && m_content)
        m_content->show();
    m_sliding = m_transition == Transition::MoveFromTop;
    moveTo(present ? targetHeight() : 0, present ? 1 : 0);
}

void Presence::refit()
{
    if (!m_present || targetHeight() == m_toHeight)
        return;
    // A view that grows or shrinks in place stays at the top while the slot follows it.
    m_sliding = false;
    moveTo(targetHeight(), 1);
}

int Presence::contentTop() const
{
    const qreal full = targetHeight();
    const bool slides = m_sliding && !Environment::reduceMotion(this);
    // Sliding, the view hangs from the slot's bottom edge: it comes down from the top as the slot
    // opens and goes back up as it closes.
    return static_cast<int>(std::lround(slides ? m_height - full + m_gap : m_gap));
}

bool Presence::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

QSize Presence::sizeHint() const
{
    const int width = m_content ? m_content->sizeHint().width() : 0;
    return { width, static_cast<int>(std::ceil(m_height)) };
}

bool Presence::event(QEvent* event)
{
    // The view's hints changed (its layout took in a new child, a child came or went).
    if (event->type() == QEvent::LayoutRequest)
        refit();
    return QWidget::event(event);
}

void Presence::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At a new width the view may wrap differently: follow at once.
    if (m_present && event->size().width() != event->oldSize().width()) {
        m_toHeight = targetHeight();
        if (!isAnimating() && m_height != m_toHeight) {
            m_height = m_toHeight;
            updateGeometry();
        }
    }
    place();
}

qreal Presence::targetHeight() const
{
    if (!m_content)
        return 0;
    const int width = this->width();
    const int height
        = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return m_gap + std::max(0, height);
}

void Presence::moveTo(qreal height, qreal opacity)
{
    m_fromHeight = m_height;
    m_fromOpacity = m_opacity;
    m_toHeight = height;
    m_toOpacity = opacity;
    if (m_animation)
        m_animation->stop();

    const auto step = [this](qreal t) {
        m_height = m_fromHeight + (m_toHeight - m_fromHeight) * t;
        m_opacity = m_fromOpacity + (m_toOpacity - m_fromOpacity) * t;
        place();
        updateGeometry();
    };
    const auto finish = [this, step] {
        step(1);
        if (!m_present && m_content) {
            m_content->hide();
            Q_EMIT closed();
        }
    };

    if (!animates()) {
        finish();
        return;
    }
    delete m_animation;
    m_animation = SpringAnimation::progress(Environment::reduceMotion(this), springResponse, fadeMilliseconds, this);
    connect(
        m_animation, &QVariantAnimation::valueChanged, this, [step](const QVariant& value) { step(value.toDouble()); });
    connect(m_animation, &QAbstractAnimation::finished, this, finish);
    m_animation->start();
}

void Presence::place()
{
    if (!m_content)
        return;
    const qreal full = targetHeight();
    m_content->setGeometry(0, contentTop(), width(), static_cast<int>(std::ceil(full - m_gap)));
    m_effect->setOpacity(m_opacity);
    // The effect draws the view through an off-screen copy: only while it is see-through.
    m_effect->setEnabled(m_opacity < 1);
}

bool Presence::animates() const
{
    return isVisible() && !Environment::snapshotMode(this);
}

} // namespace quillmoor
