/*
 * Draws a short key label as a rounded chip sized to its text, and gives screen readers a spoken
 * form of the label.
 */
#include "UI/KeyCap.h"

#include "UI/Environment.h"
#include "UI/RoundedShape.h"
#include "UI/Typo.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillmoor {

namespace {

const QFont& keyCapFont()
{
    // One font, built on first use, serves both sizeHint and paintEvent, so the measured and drawn
    // widths match.
    static const QFont font = Typo::system(11, QFont::Medium);
    return font;
}

} // namespace

KeyCap::KeyCap(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void KeyCap::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(spokenLabel(text));
    updateGeometry();
    update();
}

QString KeyCap::spokenLabel(const QString& text)
{
    // Only this exact glyph string is spelled out in words; any other text is spoken as written.
    return text == u"\u2303\u2325Space" ? QStringLiteral("Control Option Space") : text;
}

QSize KeyCap::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(keyCapFont()).horizontalAdvance(m_text);
    // The width is the text's advance rounded up plus padding on each side; the height is always
    // capHeight.
    return {static_cast<int>(std::ceil(textWidth)) + 2 * padding, capHeight};
}

void KeyCap::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    RoundedShape::fill(painter, QRectF(rect()), 5, palette.chip);
    painter.setFont(keyCapFont());
    painter.setPen(palette.mutedStrong);
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace quillmoor
