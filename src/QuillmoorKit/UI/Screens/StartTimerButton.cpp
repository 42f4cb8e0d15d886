/*
 * Draws the ready screen's start button as a dashed rounded outline around a centered play symbol
 * and title, and asks the model to show the start picker when clicked. sizeHint() and paintLabel()
 * use the same widths: symbol, gap, title and 32 of horizontal margin, so the painted group fits
 * the width the button asks for.
 */
#include "UI/Screens/StartTimerButton.h"

#include "App/AppModel.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/RoundedShape.h"
#include "UI/Kit/SystemSymbol.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmoor {

namespace {

// The play symbol's square side and the gap between it and the title, shared by the size hint and
// the painting.
constexpr qreal symbolSide = 10;
constexpr qreal symbolGap = 6;

} // namespace

StartTimerButton::StartTimerButton(AppModel* model, QWidget* parent)
    : PressableButton(parent)
    , m_model(model)
{
    setText(KitBundleToken::text("Start a timer"));
    setToolTip(KitBundleToken::text("Search a project and task, then start"));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Solid over the dashed border.
    setFocusRing({ &Palette::ink, 8 });
    // The model is held by a QPointer, so a click after the model is gone does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setShowPicker(true);
    });
}

QSize StartTimerButton::sizeHint() const
{
    const QFontMetricsF metrics(Typo::label());
    // Example: a title 80 wide gives 10 + 6 + 80 + 32 = 128, rounded up; the height is the text
    // height plus 8, never under leastHeight.
    const qreal width = symbolSide + symbolGap + metrics.horizontalAdvance(text()) + 32;
    return { static_cast<int>(std::ceil(width)),
        std::max(leastHeight, static_cast<int>(std::ceil(metrics.height())) + 8) };
}

QSize StartTimerButton::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts squeeze the button; paintLabel() then elides the title.
    return { 0, sizeHint().height() };
}

void StartTimerButton::paintLabel(QPainter& painter, const Palette& palette)
{
    QPen dashed(palette.ink, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    // Qt measures dashes in line widths; the line is 1 wide, so these are points.
    dashed.setDashPattern({ 4, 3 });
    RoundedShape::strokeInside(painter, QRectF(rect()), 8, dashed);

    const QFontMetricsF metrics(Typo::label());
    const QString title
        = metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, width() - 32 - symbolSide - symbolGap));
    const qreal total = symbolSide + symbolGap + metrics.horizontalAdvance(title);
    // Centers symbol and title as one group: a width of 200 and a total of 100 put the symbol at
    // 50.
    const qreal left = (width() - total) / 2;
    const qreal middle = height() / 2.0;
    SystemSymbol::paint(painter, SystemSymbol::Kind::PlayFill,
        QRectF(left, middle - symbolSide / 2, symbolSide, symbolSide), palette.ink, QFont::Bold);
    painter.setFont(Typo::label());
    painter.setPen(palette.ink);
    painter.drawText(QRectF(left + symbolSide + symbolGap, 0, metrics.horizontalAdvance(title) + 1, height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
}

} // namespace quillmoor
