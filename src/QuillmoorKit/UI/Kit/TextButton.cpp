#include "UI/Kit/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillmoor {

TextButton::TextButton(const QString& title, const QFont& font, Role color, QWidget* parent)
    : PressableButton(parent)
    , m_font(font)
    , m_color(color)
{
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A thinner ring than around filled buttons, in the title's colour, along the padding's edge.
    setFocusRing({ color, 4, 0, 1.5 });
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))), static_cast<int>(std::ceil(metrics.height())))
        .grownBy(padding);
}

void TextButton::paintLabel(QPainter& painter, const Palette& palette)
{
    paintTitle(painter, QRectF(rect()).marginsRemoved(padding), m_font, palette.*m_color);
}

} // namespace quillmoor
