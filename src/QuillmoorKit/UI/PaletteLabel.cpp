/*
 * Shows plain text in a palette colour, either wrapped by QLabel or drawn on one line cut with an
 * ellipsis. The colour is written into the label's own WindowText entry for every colour group. It
 * is written again whenever the role changes, on the environment's change event, on a reparent or
 * on a show, since the palette is looked up through the widget.
 */
#include "UI/PaletteLabel.h"

#include "UI/Environment.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quillmoor {

PaletteLabel::PaletteLabel(const QString& text, const QFont& font, Role role, Lines lines, QWidget* parent)
    : QLabel(parent)
    , m_role(role)
    , m_lines(lines)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setWordWrap(lines == Lines::Wrap);
    // One line keeps a fixed height, while minimumSizeHint lets its width shrink to zero.
    if (lines == Lines::One)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
    applyColor();
}

void PaletteLabel::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    applyColor();
}

QColor PaletteLabel::color() const
{
    return Environment::palette(this).*m_role;
}

QSize PaletteLabel::minimumSizeHint() const
{
    if (m_lines == Lines::Wrap)
        return QLabel::minimumSizeHint();
    // Cut with an ellipsis rather than asking for the whole text's width.
    return {0, QLabel::minimumSizeHint().height()};
}

bool PaletteLabel::event(QEvent* event)
{
    // A new parent or a show may place it under another colour scheme, so the colour is fetched
    // again.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show) {
        applyColor();
    }
    return QLabel::event(event);
}

void PaletteLabel::paintEvent(QPaintEvent* event)
{
    if (m_lines == Lines::Wrap) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    const QRectF area = QRectF(contentsRect());
    // Elided to the contents width, so too narrow a label ends in an ellipsis rather than spilling
    // past its edge.
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

void PaletteLabel::applyColor()
{
    const QColor wanted = color();
    QPalette colors = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colors.setColor(group, QPalette::WindowText, wanted);
    setPalette(colors);
}

} // namespace quillmoor
