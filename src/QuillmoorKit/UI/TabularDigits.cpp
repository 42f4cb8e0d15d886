#include "UI/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quillmoor::TabularDigits {

namespace {

bool isDigit(QChar character)
{
    return character >= u'0' && character <= u'9';
}

// Runs of the text that are all digits or all other characters, in order.
template <typename Visit> void forEachRun(const QString& text, Visit visit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isDigit(text[end]) == digits)
            ++end;
        visit(QStringView(text).sliced(start, end - start), digits);
        start = end;
    }
}

} // namespace

qreal digitAdvance(const QFont& font)
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

qreal width(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitAdvance(font);
    qreal total = 0;
    forEachRun(text, [&](QStringView run, bool digits) {
        total += digits ? cell * run.size() : metrics.horizontalAdvance(run.toString());
    });
    return total;
}

QList<qreal> offsets(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const qreal cell = digitAdvance(font);
    QList<qreal> result;
    result.reserve(text.size());
    qreal x = 0;
    for (QChar character : text) {
        const qreal own = metrics.horizontalAdvance(character);
        if (isDigit(character)) {
            result.append(x + (cell - own) / 2);
            x += cell;
        } else {
            result.append(x);
            x += own;
        }
    }
    return result;
}

void draw(QPainter& painter, const QPointF& origin, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal cell = digitAdvance(painter.font());
    qreal x = origin.x();
    forEachRun(text, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString other = run.toString();
            painter.drawText(QPointF(x, origin.y()), other);
            x += metrics.horizontalAdvance(other);
            return;
        }
        for (QChar digit : run) {
            const qreal own = metrics.horizontalAdvance(digit);
            painter.drawText(QPointF(x + (cell - own) / 2, origin.y()), QString(digit));
            x += cell;
        }
    });
}

void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal textWidth = width(painter.font(), text);
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - textWidth) / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - textWidth;
    const qreal baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    draw(painter, QPointF(x, baseline), text);
}

} // namespace quillmoor::TabularDigits
