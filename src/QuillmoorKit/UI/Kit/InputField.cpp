/*
 * Wraps a frameless line edit in a widget that paints the placeholder itself, and in snapshot mode
 * hides the editor and paints the text and the caret instead. An event filter on the editor turns
 * its focus changes into focusedChanged and claims the Escape and undo keys before the window's
 * shortcuts see them. applyEnvironment runs again on an environment change, on reparenting and on
 * show. It switches between the live and still forms and copies the palette colours onto the
 * editor.
 */
#include "UI/Kit/InputField.h"

#include "UI/Theme/Environment.h"
#include "UI/Theme/Typo.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmoor {

namespace {

bool isPlainEscape(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad modifier is ignored so that Escape reported with it still counts; any other
    // modifier makes the key not plain.
    return key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

InputField::InputField(const QString& placeholder, const QString& accessibilityName, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_placeholder(placeholder)
    , m_smallestPlaceholder(Typo::caption())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibilityName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setFont(Typo::input());
    // Drawn here, under the transparent editor, at a size that fits; screen readers still get it.
    m_edit->setAccessibleDescription(placeholder);
    m_edit->setAccessibleName(accessibilityName);
    m_edit->setAutoFillBackground(false);
    // The filter lets this widget see the editor's focus and key events before the editor handles
    // them.
    m_edit->installEventFilter(this);
    // Focus asked of this widget goes on to the editor.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, &InputField::textEdited);
    // The placeholder is painted here, so any text change, setText included, must repaint.
    connect(m_edit, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (!Environment::snapshotMode(this))
            Q_EMIT submitted();
    });
    applyEnvironment();
}

QString InputField::text() const
{
    return m_edit->text();
}

void InputField::setText(const QString& text)
{
    if (text == m_edit->text())
        return;
    m_edit->setText(text);
    update();
}

void InputField::setFocused(bool focused)
{
    // In snapshot mode the field takes the focus neither way.
    if (Environment::snapshotMode(this))
        return;
    if (focused)
        m_edit->setFocus(Qt::OtherFocusReason);
    else
        m_edit->clearFocus();
}

void InputField::setOnEscape(std::function<void()> onEscape)
{
    m_onEscape = std::move(onEscape);
}

QSize InputField::sizeHint() const
{
    // The height is at least the caret's 17, so the still form has room for its caret.
    const int height = std::max(m_edit->sizeHint().height(), static_cast<int>(std::ceil(caretHeight)));
    return { m_edit->sizeHint().width(), height };
}

QSize InputField::minimumSizeHint() const
{
    // A width of 0 lets the layout squeeze the field as narrow as it likes; the placeholder then
    // shrinks and elides.
    return { 0, sizeHint().height() };
}

bool InputField::event(QEvent* event)
{
    // Each of these can change snapshot mode or the palette, so the form and colours are taken
    // again.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Show) {
        applyEnvironment();
    }
    return QWidget::event(event);
}

bool InputField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        setFocusedState(true);
        break;
    case QEvent::FocusOut:
        setFocusedState(false);
        break;
    // Accepting the override keeps the window's shortcut from running and lets Escape arrive as a
    // KeyPress, where the branch below runs the action.
    case QEvent::ShortcutOverride:
        // Claim Escape before a shortcut of the window (a Cancel button's) takes it.
        if (m_onEscape && isPlainEscape(event)) {
            event->accept();
            return true;
        }
        // With nothing typed to take back, the undo key is the window's (a banner's Undo).
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) && !m_edit->isUndoAvailable())
            return true;
        break;
    case QEvent::KeyPress:
        if (m_onEscape && isPlainEscape(event)) {
            // The action may close the view that holds this field: run a copy.
            const auto onEscape = m_onEscape;
            onEscape();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QFont InputField::placeholderFont(qreal width) const
{
    QFont font = Typo::input();
    const qreal smallest = m_smallestPlaceholder.pointSizeF();
    // Steps down half a point at a time from the input size to the smallest: going from 13 to 11
    // it tries 13, 12.5, 12, 11.5 and 11, and returns the first that fits.
    for (qreal size = font.pointSizeF(); size >= smallest; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetricsF(font).horizontalAdvance(m_placeholder) <= width)
            return font;
    }
    // When no size fits, the smallest is used and shownPlaceholder elides the text at that size.
    font.setPointSizeF(smallest);
    return font;
}

void InputField::setSmallestPlaceholderFont(const QFont& font)
{
    if (font.pointSizeF() == m_smallestPlaceholder.pointSizeF())
        return;
    m_smallestPlaceholder = font;
    update();
}

QString InputField::shownPlaceholder(qreal width) const
{
    return QFontMetricsF(placeholderFont(width)).elidedText(m_placeholder, Qt::ElideRight, width);
}

void InputField::paintEvent(QPaintEvent*)
{
    const bool still = Environment::snapshotMode(this);
    const QString typed = m_edit->text();
    // While live with text the editor draws everything, so only the empty field's placeholder is
    // painted here, beneath it.
    if (!still && !typed.isEmpty())
        return;
    const Palette& palette = Environment::palette(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (typed.isEmpty()) {
        // Where the editor starts its text: its own margin, which the still form does without.
        const qreal left = still ? 0 : editorTextMargin;
        const QFont font = placeholderFont(bounds.width() - left);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(palette.muted);
        // (height - line height) / 2 + ascent centres the line box: a 20-high field with a 16-high
        // line and an ascent of 12 gets its baseline at 14.
        painter.drawText(QPointF(left, (bounds.height() - metrics.height()) / 2 + metrics.ascent()),
            shownPlaceholder(bounds.width() - left));
        return;
    }
    painter.setFont(Typo::input());
    const QFontMetricsF metrics(Typo::input());
    const qreal baseline = (bounds.height() - metrics.height()) / 2 + metrics.ascent();
    // The text is cut short enough to leave room after it for the gap and the caret.
    const QString shown = metrics.elidedText(typed, Qt::ElideRight, bounds.width() - caretGap - caretWidth);
    painter.setPen(palette.text);
    painter.drawText(QPointF(0, baseline), shown);
    // The caret follows the drawn text, so an elided text keeps it inside the field.
    const qreal caretLeft = metrics.horizontalAdvance(shown) + caretGap;
    painter.fillRect(QRectF(caretLeft, (bounds.height() - caretHeight) / 2, caretWidth, caretHeight), palette.ink);
}

void InputField::applyEnvironment()
{
    const bool still = Environment::snapshotMode(this);
    // With the editor hidden only the painted still form shows, and its focus state is dropped
    // with it.
    m_edit->setVisible(!still);
    if (still)
        setFocusedState(false);
    const Palette& palette = Environment::palette(this);
    QPalette colors = m_edit->palette();
    // All three groups are set so the colours hold while the window is inactive or the field is
    // disabled.
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        colors.setColor(group, QPalette::Text, palette.text);
        colors.setColor(group, QPalette::PlaceholderText, palette.muted);
        // A transparent base and window let the placeholder painted by this widget show through
        // the editor.
        colors.setColor(group, QPalette::Base, Qt::transparent);
        colors.setColor(group, QPalette::Window, Qt::transparent);
    }
    m_edit->setPalette(colors);
    update();
}

void InputField::setFocusedState(bool focused)
{
    // focusedChanged fires only on a real change, so repeated focus events report nothing.
    if (focused == m_focused)
        return;
    m_focused = focused;
    Q_EMIT focusedChanged(focused);
}

} // namespace quillmoor
