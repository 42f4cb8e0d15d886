/*
 * Holds one view in a slot whose reported height is the view's full height times m_progress.
 * setView settles what enters or leaves and runs an animation whose steps go through setProgress,
 * which updates the fade and scale effect and re-places the view; finish ends a change by deleting
 * the leaving view, removing the effect and hiding an empty slot. A setView with a different view
 * first stops any animation in flight.
 */
#include "UI/Kit/SectionSlot.h"

#include "UI/Kit/FadeScaleEffect.h"
#include "UI/Kit/WidgetRemoval.h"
#include "UI/Theme/SpringAnimation.h"

#include <QEvent>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quillmoor {

SectionSlot::SectionSlot(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

SectionSlot::~SectionSlot() = default;

void SectionSlot::setView(QWidget* view, Transition transition, std::optional<Timing> timing)
{
    // The same view, nullptr twice included, changes nothing, so a repeated call neither restarts
    // nor cancels an animation.
    if (view == m_view)
        return;
    // Stopped and let go before any state changes; the finished handler compares m_animation with
    // its own animation, so the old one can no longer run finish.
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    drop(m_leaving);
    m_transition = transition;

    double from = 0;
    if (m_view && view) {
        // A replacement: the old view goes at once, the new one goes on from where it was.
        from = m_progress;
        drop(m_view);
    } else if (m_view) {
        from = m_progress;
        m_leaving = m_view;
        m_view = nullptr;
    }
    if (view) {
        m_view = view;
        view->setParent(this);
        view->show();
        show();
    }

    QWidget* moving = shown();
    const double target = m_view ? 1 : 0;
    // No timing, or nothing to move, jumps to the end state: setView(nullptr) on an empty slot
    // sets progress 0 and keeps it hidden.
    if (!timing || !moving) {
        setProgress(target);
        finish();
        return;
    }

    // The current effect is reused when an entering view is taken out mid-animation, so its fade
    // carries on from where it was; otherwise the moving view gets a new one.
    if (!m_effect || moving->graphicsEffect() != m_effect) {
        m_effect = new FadeScaleEffect;
        moving->setGraphicsEffect(m_effect); // takes it over
    }
    const bool easesOut = timing->curve == Timing::Curve::EaseOut;
    QVariantAnimation* animation = SpringAnimation::progress(
        easesOut, timing->seconds, static_cast<int>(std::lround(timing->seconds * 1000)), this);
    m_animation = animation;
    animation->setStartValue(from);
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { setProgress(value.toDouble()); });
    // An animation already replaced by a later setView no longer matches m_animation and does
    // nothing here.
    connect(animation, &QAbstractAnimation::finished, this, [this, animation] {
        if (m_animation != animation)
            return;
        m_animation = nullptr;
        animation->deleteLater();
        finish();
    });
    // Applied before start so the first frame shows the start value rather than the previous end
    // state.
    setProgress(from);
    animation->start();
}

void SectionSlot::drop(QPointer<QWidget>& view)
{
    if (!view)
        return;
    // Later: the view may be the one whose click led here.
    WidgetRemoval::later(view);
    view = nullptr;
}

bool SectionSlot::isAnimating() const
{
    return m_animation != nullptr;
}

QWidget* SectionSlot::shown() const
{
    // The present view wins; during an exit the leaving view is the one on screen.
    return m_view ? m_view.data() : m_leaving.data();
}

int SectionSlot::fullHeight(int width) const
{
    const QWidget* view = shown();
    if (!view)
        return 0;
    // Height-for-width views give their height at this width; others give their preferred height.
    if (view->hasHeightForWidth())
        return view->heightForWidth(width);
    return view->sizeHint().height();
}

int SectionSlot::heightForWidth(int width) const
{
    // A 120-high view at progress 0.5 reports 60.
    return static_cast<int>(std::lround(fullHeight(width) * m_progress));
}

QSize SectionSlot::sizeHint() const
{
    const QWidget* view = shown();
    const int width = view ? view->sizeHint().width() : 0;
    return { width, heightForWidth(this->width() > 0 ? this->width() : width) };
}

QSize SectionSlot::minimumSizeHint() const
{
    const QWidget* view = shown();
    return { view ? view->minimumSizeHint().width() : 0, 0 };
}

bool SectionSlot::event(QEvent* event)
{
    // The view's own content changed size.
    if (event->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::event(event);
}

void SectionSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SectionSlot::place()
{
    // The view keeps its full height; the slot's own height clips it while it grows or shrinks.
    if (QWidget* view = shown())
        view->setGeometry(0, 0, width(), fullHeight(width()));
}

void SectionSlot::setProgress(double progress)
{
    m_progress = progress;
    if (m_effect) {
        const bool growing = m_view && m_transition == Transition::FadeAndScale;
        const double clamped = std::clamp(progress, 0.0, 1.0);
        // The effect gets progress clamped to 0..1 while m_progress keeps the raw value for the
        // height; entering with FadeAndScale at 0.5, the scale is 0.96 + 0.04 × 0.5 = 0.98.
        m_effect->setState(clamped, growing ? enteringScale + (1 - enteringScale) * clamped : 1);
    }
    place();
    updateGeometry();
}

void SectionSlot::finish()
{
    drop(m_leaving);
    // Only a view that still carries the effect loses it; setting nullptr makes Qt delete the
    // installed effect.
    if (m_view && m_effect && m_view->graphicsEffect() == m_effect)
        m_view->setGraphicsEffect(nullptr);
    m_effect = nullptr;
    // Snaps progress to the end state, whichever way the change ended.
    m_progress = m_view ? 1 : 0;
    setVisible(m_view != nullptr);
    place();
    updateGeometry();
}

} // namespace quillmoor
