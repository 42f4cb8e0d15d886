#include "UI/Theme/TabularDigits.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <memory>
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

// What laying out and drawing in one font needs: each digit's own advance and the widest, the cell
// of every digit, and the digits and other runs shaped for drawing.
struct Figures {
    explicit Figures(const QFont& font)
        : font(font)
    {
        const QFontMetricsF metrics(font);
        ascent = metrics.ascent();
        for (std::size_t digit = 0; digit < 10; ++digit) {
            const QChar character(char16_t(u'0' + digit));
            own[digit] = metrics.horizontalAdvance(character);
            cell = std::max(cell, own[digit]);
            digits[digit] = shaped(QString(character));
        }
    }

    QStaticText shaped(const QString& text) const
    {
        QStaticText result(text);
        result.setTextFormat(Qt::PlainText);
        result.prepare(QTransform(), font);
        return result;
    }

    // A run of other characters (":", " h "), shaped once, with its advance.
    const std::pair<QStaticText, qreal>& other(QStringView run)
    {
        const QString text = run.toString();
        auto found = others.constFind(text);
        if (found == others.cend()) {
            constexpr qsizetype kept = 32;
            if (others.size() == kept)
                others.clear();
            found = others.insert(text, { shaped(text), QFontMetricsF(font).horizontalAdvance(text) });
        }
        return *found;
    }

    qreal ownAdvance(QChar digit) const { return own[std::size_t(digit.unicode() - u'0')]; }

    QFont font;
    qreal ascent = 0;
    std::array<qreal, 10> own {};
    qreal cell = 0;
    std::array<QStaticText, 10> digits;
    QHash<QString, std::pair<QStaticText, qreal>> others;
};

// Measured and shaped once per font: a clock draws every second and a layout pass measures several
// times, and each measure or draw of a character shapes it anew. Few fonts show such texts (the
// clock, the totals, the tray's sizes), so the last few are kept.
Figures& figuresOf(const QFont& font)
{
    static std::vector<std::unique_ptr<Figures>> kept;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if ((*it)->font == font)
            return **it;
    }
    constexpr std::size_t limit = 16;
    if (kept.size() == limit)
        kept.erase(kept.begin());
    kept.push_back(std::make_unique<Figures>(font));
    return *kept.back();
}

} // namespace

qreal digitAdvance(const QFont& font)
{
    return figuresOf(font).cell;
}

qreal width(const QFont& font, const QString& text)
{
    Figures& figures = figuresOf(font);
    qreal total = 0;
    forEachRun(text, [&](QStringView run, bool digits) {
        total += digits ? figures.cell * qreal(run.size()) : figures.other(run).second;
    });
    return total;
}

QList<qreal> offsets(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const Figures& figures = figuresOf(font);
    QList<qreal> result;
    result.reserve(text.size());
    qreal x = 0;
    for (QChar character : text) {
        if (isDigit(character)) {
            result.append(x + (figures.cell - figures.ownAdvance(character)) / 2);
            x += figures.cell;
        } else {
            result.append(x);
            x += metrics.horizontalAdvance(character);
        }
    }
    return result;
}

void draw(QPainter& painter, const QPointF& origin, const QString& text)
{
    Figures& figures = figuresOf(painter.font());
    // Shaped texts are placed by their top; the origin is on the baseline.
    const qreal top = origin.y() - figures.ascent;
    qreal x = origin.x();
    forEachRun(text, [&](QStringView run, bool digits) {
        if (!digits) {
            const auto& [shaped, advance] = figures.other(run);
            painter.drawStaticText(QPointF(x, top), shaped);
            x += advance;
            return;
        }
        for (QChar digit : run) {
            painter.drawStaticText(QPointF(x + (figures.cell - figures.ownAdvance(digit)) / 2, top),
                figures.digits[std::size_t(digit.unicode() - u'0')]);
            x += figures.cell;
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
