#include "UI/TextButton.h"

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
    // The button is only as large as its title: a thinner ring, in the title's colour.
    setFocusRing({ color, 3, 0, 1.5 });
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return { static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
        static_cast<int>(std::ceil(metrics.height())) };
}

void TextButton::paintLabel(QPainter& painter, const Palette& palette)
{
    paintTitle(painter, QRectF(rect()), m_font, palette.*m_color);
}

} // namespace quillmoor
