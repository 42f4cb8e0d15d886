/*
 * Paints a themed text that either stays on one line, elided at its end with an optional ending
 * kept visible, or wraps, up to maxLines lines when that is positive, with the last line cut by an
 * ellipsis. layOut turns text and width into lines; lines caches the last four widths, paintEvent
 * keeps those lines shaped as static text for its current width, and sizeHint caches the one-line
 * size. forgetLayout drops all three when the text, the digit mode or the kept end changes. With
 * tabular digits, painting goes to TabularDigits instead.
 */
#include "UI/Kit/ThemedText.h"

#include "UI/Kit/Accessibility.h"
#include "UI/Theme/Environment.h"
#include "UI/Theme/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace quillmoor {

namespace {

int ceilToInt(qreal value)
{
    return static_cast<int>(std::ceil(value));
}

// The text with each of its line breaks ("\n", "\r\n", "\r", U+2028, U+2029) as `breakAs`: a line
// separator where lines may wrap, a space where the text has one line, so that no words run together.
QString withBreaksAs(const QString& text, QChar breakAs)
{
    QString shown = text;
    // Folding "\r\n" first makes it one break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& character : shown) {
        if (character == u'\n' || character == u'\r' || character == QChar::LineSeparator
            || character == QChar::ParagraphSeparator)
            character = breakAs;
    }
    return shown;
}

} // namespace

ThemedText::ThemedText(const QString& text, const QFont& font, Role color, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_font(font)
    , m_color(color)
    , m_maxLines(maxLines)
{
    Accessibility::setRole(this, QAccessible::StaticText);
    // One line gets a fixed one-line height; more lines let the height follow the width through
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, maxLines == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines != 1);
    setSizePolicy(policy);
    updateAccessibleName();
}

void ThemedText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    forgetLayout();
    updateAccessibleName();
    updateGeometry();
    update();
}

void ThemedText::setTextIfAny(const std::optional<QString>& text)
{
    // An absent text hides the widget; an empty but present one keeps it shown.
    setText(text.value_or(QString()));
    setVisible(text.has_value());
}

void ThemedText::setColor(Role color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ThemedText::setTabularDigits(bool on)
{
    m_tabular = on;
    forgetLayout();
    updateGeometry();
    update();
}

void ThemedText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Alignment only moves lines, so the cached layout stays valid.
    update();
}

void ThemedText::setSpokenText(const QString& spoken)
{
    m_spoken = spoken;
    updateAccessibleName();
}

void ThemedText::setKeptEnd(const QString& end)
{
    if (end == m_keptEnd)
        return;
    m_keptEnd = end;
    forgetLayout();
    update();
}

void ThemedText::updateAccessibleName()
{
    // A spoken text, when set, replaces the visible one for screen readers; an empty one falls
    // back to the text.
    setAccessibleName(m_spoken.isEmpty() ? m_text : m_spoken);
}

void ThemedText::forgetLayout()
{
    m_laidOut.clear();
    m_painted.reset();
    m_sizeHint.reset();
}

QStringList ThemedText::lines(qreal width) const
{
    for (const LaidOut& known : m_laidOut) {
        // Widths are compared exactly, so a width that differs by a fraction is laid out again.
        if (known.width == width)
            return known.lines;
    }
    constexpr std::size_t kept = 4;
    if (m_laidOut.size() == kept)
        m_laidOut.erase(m_laidOut.begin());
    m_laidOut.push_back({ width, layOut(width) });
    return m_laidOut.back().lines;
}

QStringList ThemedText::layOut(qreal width) const
{
    const QFontMetricsF metrics(m_font);
    if (m_maxLines == 1) {
        const QString line = withBreaksAs(m_text, u' ');
        // Tabular text is never elided here: TabularDigits draws it whole.
        if (m_tabular)
            return { line };
        const qreal endWidth = metrics.horizontalAdvance(m_keptEnd);
        // The ending is kept only if the line ends with it, overflows and the ending alone fits:
        // at width 100 with a 30-wide ending, the head is elided to 70 and the ending appended.
        if (!m_keptEnd.isEmpty() && line.endsWith(m_keptEnd) && metrics.horizontalAdvance(line) > width
            && endWidth < width) {
            const QString head = line.chopped(m_keptEnd.size());
            return { metrics.elidedText(head, Qt::ElideRight, width - endWidth) + m_keptEnd };
        }
        return { metrics.elidedText(line, Qt::ElideRight, width) };
    }

    // Breaks become line separators so QTextLayout starts a new line at each.
    const QString text = withBreaksAs(m_text, QChar::LineSeparator);
    QTextLayout layout(text, m_font);
    QTextOption option;
    // A word with no break point is split anywhere rather than overflowing the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Reached at line index maxLines − 1: with maxLines 3, after two lines the third takes the
        // rest.
        if (m_maxLines > 0 && result.size() == m_maxLines - 1) {
            // The last line allowed holds the rest of the text, cut to fit.
            const QString rest = text.mid(line.textStart());
            const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
            if (lineBreak < 0) {
                // No break left: the rest, its spaces collapsed, is elided to the width.
                result.append(metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
            } else {
                // The lines after this one cannot show: this one ends cut, whatever its width.
                const QString cut = rest.left(lineBreak).simplified() + QChar(0x2026);
                result.append(
                    metrics.horizontalAdvance(cut) <= width ? cut : metrics.elidedText(cut, Qt::ElideRight, width));
            }
            break;
        }
        // Trimming drops the space at the line's end so alignment measures only visible text.
        result.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

QSize ThemedText::sizeHint() const
{
    if (!m_sizeHint) {
        const QFontMetricsF metrics(m_font);
        const QString line = withBreaksAs(m_text, u' ');
        // The hint is the whole text on one line, whatever maxLines is.
        const qreal width = m_tabular ? TabularDigits::width(m_font, line) : metrics.horizontalAdvance(line);
        m_sizeHint = QSize(ceilToInt(width), ceilToInt(metrics.height()));
    }
    return *m_sizeHint;
}

QSize ThemedText::minimumSizeHint() const
{
    // A tabular figure is never cut: it keeps its whole width.
    return { m_tabular ? sizeHint().width() : 0, ceilToInt(QFontMetricsF(m_font).height()) };
}

int ThemedText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(m_font);
    // At least one line, so an empty text still reserves a line's height.
    const auto count = std::max<qsizetype>(1, lines(width).size());
    // n lines span n line spacings less the leading after the last: spacing 18 and leading 2 give
    // 52 for 3 lines.
    return ceilToInt(count * metrics.lineSpacing() - metrics.leading());
}

void ThemedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(Environment::palette(this).*m_color);
    const QFontMetricsF metrics(m_font);
    const QRectF bounds(rect());
    if (m_tabular) {
        TabularDigits::draw(painter, bounds, m_alignment, m_text);
        return;
    }
    // Shaped lines are rebuilt only when the width changed or forgetLayout cleared them.
    if (!m_painted || m_painted->width != bounds.width()) {
        Painted painted { bounds.width(), {} };
        for (const QString& line : lines(bounds.width())) {
            QStaticText shaped(line);
            shaped.setTextFormat(Qt::PlainText);
            // Preparing with the font shapes the text once, so later paints only draw it.
            shaped.prepare(QTransform(), m_font);
            painted.lines.push_back(std::move(shaped));
        }
        m_painted = std::move(painted);
    }
    // A single line is centred in its height; wrapped lines start at the top.
    qreal top = m_painted->lines.size() == 1 ? (bounds.height() - metrics.height()) / 2 : 0;
    for (const QStaticText& line : m_painted->lines) {
        qreal left = 0;
        // Left alignment keeps 0; right puts all the free width before the line, centre half of
        // it.
        if (m_alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
            const qreal free = bounds.width() - metrics.horizontalAdvance(line.text());
            left = (m_alignment & Qt::AlignRight) ? free : free / 2;
        }
        painter.drawStaticText(QPointF(left, top), line);
        // Lines step by lineSpacing, the same spacing heightForWidth reserved.
        top += metrics.lineSpacing();
    }
}

} // namespace quillmoor
