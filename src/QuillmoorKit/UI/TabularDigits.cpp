#include "UI/TabularDigits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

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

// What the layout needs of a font: each digit's own advance and the widest, the cell of every digit.
struct DigitAdvances {
    std::array<qreal, 10> own {};
    qreal cell = 0;
};

// Measured once per font: a clock asks every second and a layout pass several times, and each
// measure of a digit shapes it anew. Few fonts lay out such texts (the clock, the totals, the tray's
// sizes), so the last few measured are kept.
DigitAdvances advancesOf(const QFont& font)
{
    static std::vector<std::pair<QFont, DigitAdvances>> measured;
    for (auto it = measured.crbegin(); it != measured.crend(); ++it) {
        if (it->first == font)
            return it->second;
    }
    constexpr std::size_t kept = 16;
    if (measured.size() == kept)
        measured.erase(measured.begin());
    const QFontMetricsF metrics(font);
    DigitAdvances advances;
    for (int digit = 0; digit < 10; ++digit) {
        advances.own[std::size_t(digit)] = metrics.horizontalAdvance(QChar(char16_t(u'0' + digit)));
        advances.cell = std::max(advances.cell, advances.own[std::size_t(digit)]);
    }
    measured.emplace_back(font, advances);
    return advances;
}

qreal ownAdvance(const DigitAdvances& advances, QChar digit)
{
    return advances.own[std::size_t(digit.unicode() - u'0')];
}

} // namespace

qreal digitAdvance(const QFont& font)
{
    return advancesOf(font).cell;
}

qreal width(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const DigitAdvances advances = advancesOf(font);
    qreal total = 0;
    forEachRun(text, [&](QStringView run, bool digits) {
        total += digits ? advances.cell * qreal(run.size()) : metrics.horizontalAdvance(run.toString());
    });
    return total;
}

QList<qreal> offsets(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const DigitAdvances advances = advancesOf(font);
    QList<qreal> result;
    result.reserve(text.size());
    qreal x = 0;
    for (QChar character : text) {
        if (isDigit(character)) {
            result.append(x + (advances.cell - ownAdvance(advances, character)) / 2);
            x += advances.cell;
        } else {
            result.append(x);
            x += metrics.horizontalAdvance(character);
        }
    }
    return result;
}

void draw(QPainter& painter, const QPointF& origin, const QString& text)
{
    const QFontMetricsF metrics(painter.font());
    const DigitAdvances advances = advancesOf(painter.font());
    qreal x = origin.x();
    forEachRun(text, [&](QStringView run, bool digits) {
        if (!digits) {
            const QString other = run.toString();
            painter.drawText(QPointF(x, origin.y()), other);
            x += metrics.horizontalAdvance(other);
            return;
        }
        for (QChar digit : run) {
            painter.drawText(
                QPointF(x + (advances.cell - ownAdvance(advances, digit)) / 2, origin.y()), QString(digit));
            x += advances.cell;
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
