#include "UI/Kit/KeyCap.h"

#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>

#include <cmath>

namespace quillmoor {

namespace {

const QFont& keyCapFont()
{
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

QString KeyCap::shortcutText(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}

QString KeyCap::spokenLabel(const QString& text)
{
    // Only a text that is exactly one shortcut's native name is read as keys; "Ctrl" would be
    // spelt out by a screen reader.
    const QKeySequence keys = QKeySequence::fromString(text, QKeySequence::NativeText);
    if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown || keys.toString(QKeySequence::NativeText) != text)
        return text;
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    QStringList words;
    if (modifiers & Qt::ControlModifier)
        words.append(QStringLiteral("Control"));
    if (modifiers & Qt::AltModifier)
        words.append(QStringLiteral("Alt"));
    if (modifiers & Qt::ShiftModifier)
        words.append(QStringLiteral("Shift"));
    if (modifiers & Qt::MetaModifier)
        words.append(QStringLiteral("Super"));
    words.append(QKeySequence(keys[0].key()).toString(QKeySequence::PortableText));
    return words.join(u' ');
}

QSize KeyCap::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(keyCapFont()).horizontalAdvance(m_text);
    return { static_cast<int>(std::ceil(textWidth)) + 2 * padding, capHeight };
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
