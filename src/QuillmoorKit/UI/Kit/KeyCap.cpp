/*
 * Sizes and paints a rounded key cap around its label and gives it a spoken accessible name. Its
 * width is the label's advance in the cap font plus padding on each side, so setText and
 * setTextSize both ask for new geometry. spokenLabel rewrites the native name of a single shortcut
 * into modifier words followed by the key's portable name.
 */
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

QFont keyCapFont(qreal size)
{
    // The font at the usual size is built once and reused; any other size is built at each call.
    static const QFont usual = Typo::system(KeyCap::textSize, QFont::Medium);
    return size == KeyCap::textSize ? usual : Typo::system(size, QFont::Medium);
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

void KeyCap::setTextSize(qreal size)
{
    if (size == m_textSize)
        return;
    m_textSize = size;
    updateGeometry();
    update();
}

int KeyCap::widthFor(const QString& text, qreal size)
{
    // The advance is rounded up so the label never clips: 30.2 becomes 31 before the padding is
    // added on both sides.
    return static_cast<int>(std::ceil(QFontMetricsF(keyCapFont(size)).horizontalAdvance(text))) + 2 * padding;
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
    // The text stays as it is unless it parses to exactly one known key and prints back
    // identically, so free text that only partly parses is not rewritten.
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
    // Only the key itself is named in portable form, after the modifiers in a fixed order:
    // Control, Alt, Shift, Super.
    words.append(QKeySequence(keys[0].key()).toString(QKeySequence::PortableText));
    return words.join(u' ');
}

QSize KeyCap::sizeHint() const
{
    return { widthFor(m_text, m_textSize), capHeight };
}

void KeyCap::paintEvent(QPaintEvent*)
{
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole widget is the cap, filled in chip with corners 5 round.
    RoundedShape::fill(painter, QRectF(rect()), 5, palette.chip);
    painter.setFont(keyCapFont(m_textSize));
    painter.setPen(palette.mutedStrong);
    // The label is centred on one line between the paddings.
    painter.drawText(QRectF(rect()).adjusted(padding, 0, -padding, 0), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace quillmoor
