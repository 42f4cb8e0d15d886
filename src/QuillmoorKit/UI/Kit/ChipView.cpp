/*
 * Draws one chip as a capsule and plays its one-time appearance. appear(), run on the first show,
 * builds the animation that drives m_progress. opacity() and offset() turn that value into how the
 * chip is drawn, and paintEvent applies both before painting. m_delay holds the start back by
 * index × staggerMilliseconds.
 */
#include "UI/Kit/ChipView.h"

#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/SpringAnimation.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace quillmoor {

ChipView::ChipView(const Chip& chip, int index, QWidget* parent)
    : QWidget(parent)
    , m_chip(chip)
    , m_index(index)
    , m_delay(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_delay->setSingleShot(true);
    // The timer is only started in appear(), after m_animation has been built, so the animation
    // exists when this fires.
    connect(m_delay, &QTimer::timeout, this, [this] { m_animation->start(); });
}

void ChipView::setChip(const Chip& chip)
{
    if (chip == m_chip)
        return;
    // Only the label affects the size, so a change of colour alone (missing, kind) repaints
    // without a new layout.
    const bool resized = chip.label != m_chip.label;
    m_chip = chip;
    if (resized)
        updateGeometry();
    update();
}

double ChipView::opacity() const
{
    return Environment::snapshotMode(this) ? 1 : m_progress;
}

double ChipView::offset() const
{
    if (Environment::snapshotMode(this) || Environment::reduceMotion(this))
        return 0;
    // For example, at progress 0.5 the chip is drawn 2 below its place, and at progress 1 it is
    // drawn in place.
    return rise * (1 - m_progress);
}

ChipView::Colors ChipView::colors(const Chip& chip, const Palette& palette)
{
    // Missing is checked before kind, so a missing intent chip still gets the warning colours.
    if (chip.missing)
        return { palette.seal, palette.alertTint, palette.seal };
    if (chip.kind == Chip::Kind::Intent)
        return { palette.onInverse, palette.inverse, std::nullopt };
    return { palette.chipText, palette.chip, std::nullopt };
}

QSize ChipView::sizeHint() const
{
    const qreal labelWidth = QFontMetricsF(Typo::chip()).horizontalAdvance(m_chip.label);
    // For example, a label 53.2 wide gives a size of 54 + 20 = 74 by 24.
    return { static_cast<int>(std::ceil(labelWidth)) + 2 * padding, capsuleHeight };
}

void ChipView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_shown stops a hide followed by a show from playing the appearance again.
    if (!m_shown)
        appear();
}

void ChipView::appear()
{
    m_shown = true;
    const bool reduceMotion = Environment::reduceMotion(this);
    m_animation = SpringAnimation::progress(reduceMotion, springResponse, fadeMilliseconds, this);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    // Chip 0, and every chip under Reduce Motion, starts at once. Chip 3 waits 3 × 40 = 120 ms.
    if (reduceMotion || m_index == 0)
        m_animation->start();
    else
        m_delay->start(m_index * staggerMilliseconds);
}

void ChipView::paintEvent(QPaintEvent*)
{
    const Colors colors = ChipView::colors(m_chip, Environment::palette(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.translate(0, offset());
    const QRectF capsule(0, 0, width(), capsuleHeight);
    const qreal radius = capsule.height() / 2;
    RoundedShape::fill(painter, capsule, radius, colors.background);
    if (colors.dashedBorder) {
        QPen pen(*colors.dashedBorder, 1);
        // Dash lengths of a QPen count in pen widths: 3 on, 2 off.
        pen.setDashPattern({ 3, 2 });
        RoundedShape::strokeInside(painter, capsule, radius, pen);
    }
    painter.setFont(Typo::chip());
    painter.setPen(colors.text);
    const QRectF labelArea = capsule.adjusted(padding, 0, -padding, 0);
    // The label is elided on the right when the layout gives the chip less width than its
    // sizeHint.
    const QString shown = QFontMetricsF(Typo::chip()).elidedText(m_chip.label, Qt::ElideRight, labelArea.width());
    painter.drawText(labelArea, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace quillmoor
