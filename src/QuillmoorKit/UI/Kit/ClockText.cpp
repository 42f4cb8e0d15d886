/*
 * Shows elapsed seconds as a clock and animates the characters that change. setSeconds formats the
 * seconds and updates the spoken name. When the text differs, it keeps the previous text and
 * restarts the spring from 0 to 1. paintEvent reads m_progress to slide each changed character out
 * and its new one in. The first value, and any value under Reduce Motion, set progress to 1 at
 * once, so the new text is drawn plainly.
 */
#include "UI/Kit/ClockText.h"

#include "Core/DurationText.h"
#include "Core/KitBundleToken.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/SpringAnimation.h"
#include "UI/Theme/TabularDigits.h"
#include "UI/Theme/Typo.h"

#include <QAbstractAnimation>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmoor {

ClockText::ClockText(QWidget* parent)
    : QWidget(parent)
    , m_animation(new SpringAnimation(response, dampingFraction, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
}

void ClockText::setSeconds(qint64 seconds)
{
    if (seconds == m_seconds)
        return;
    // m_seconds starts at -1, so the first value given counts as first and is shown without a
    // swap.
    const bool first = m_seconds < 0;
    m_seconds = seconds;
    const QString text = DurationText::clock(seconds);
    setAccessibleName(
        KitBundleToken::fill(KitBundleToken::text("Running for %@",
                                 "VoiceOver label of the running timer's clock (Running for 7 hours 20 minutes)."),
            { DurationText::spoken(seconds) }));
    // The spoken name follows every new value, but the drawing only changes when the formatted
    // text differs.
    if (text == m_text)
        return;
    // Only a change in length is taken as a change in width, as with 9:59:59 to 10:00:00 (7 to 8
    // characters).
    const bool resized = text.size() != m_text.size();
    m_previous = m_text;
    m_text = text;
    // Stopping first means a change that arrives mid-swap starts over from the new pair of texts.
    // Whatever remained of the older swap is dropped.
    m_animation->stop();
    if (first || Environment::reduceMotion(this)) {
        m_progress = 1;
    } else {
        m_progress = 0;
        m_animation->start();
    }
    if (resized)
        updateGeometry();
    update();
}

bool ClockText::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QSize ClockText::sizeHint() const
{
    const QFont& font = Typo::clock();
    return { static_cast<int>(std::ceil(TabularDigits::width(font, m_text))),
        static_cast<int>(std::ceil(QFontMetricsF(font).height())) };
}

void ClockText::paintEvent(QPaintEvent*)
{
    const QFont& font = Typo::clock();
    const QFontMetricsF metrics(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Environment::palette(this).onInk);
    // The text hugs the right edge, so a text that grows (9:59:59 to 10:00:00) grows leftwards and
    // the characters of both texts line up from the right.
    const qreal left = width() - TabularDigits::width(font, m_text);
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QList<qreal> offsets = TabularDigits::offsets(font, m_text);
    const qreal travel = metrics.height();
    // The running check keeps the swap drawn while the spring overshoots past 1, when progress
    // alone would read as settled.
    const bool swapping = m_progress < 1 || isAnimating();
    // Characters pair up from the right. From "9:59:59" to "10:00:00" the shift is 1, so new index
    // 0 maps to old index -1: the "1" only rises in, with nothing leaving.
    const qsizetype shift = m_text.size() - m_previous.size();
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QPointF at(left + offsets[i], baseline);
        const QString now(m_text[i]);
        const qsizetype old = i - shift;
        const bool changed = old < 0 || m_previous[old] != m_text[i];
        if (!swapping || !changed) {
            painter.drawText(at, now);
            continue;
        }
        // Clip to the clock's band so the characters slide in and out of view.
        const QString before = old >= 0 ? QString(m_previous[old]) : QString();
        // The clip is as wide as the wider of the two characters, plus 1 on each side, so neither
        // glyph is cut sideways.
        const qreal column = std::max(metrics.horizontalAdvance(now), metrics.horizontalAdvance(before));
        painter.save();
        painter.setClipRect(QRectF(at.x() - 1, 0, column + 2, height()));
        const double progress = m_progress;
        if (!before.isEmpty()) {
            // Overshoot can push progress past 1, so the opacities are clamped. The old character
            // rises by progress × line height, while the new one starts one line height below its
            // place.
            painter.setOpacity(std::clamp(1 - progress, 0.0, 1.0));
            painter.drawText(at - QPointF(0, travel * progress), before);
        }
        painter.setOpacity(std::clamp(progress, 0.0, 1.0));
        painter.drawText(at + QPointF(0, travel * (1 - progress)), now);
        painter.restore();
    }
}

} // namespace quillmoor
