/*
 * Derives every named font from the application font, changing only its size and weight. Each font
 * is kept in a function-local static made on its first call, so the application font must be set
 * before that call, and later changes to it never reach these fonts. `clock` also asks the font
 * database whether the family has a wide face.
 */
#include "UI/Theme/Typo.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace quillmoor::Typo {

QFont system(qreal points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Layout points become typographic points. For example, 13 becomes 9.75 pt, which is 13 pixels
    // at 96 dpi.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

QFont weighted(const QFont& font, QFont::Weight weight)
{
    // Works on a copy, so the shared static fonts are never altered.
    QFont copy = font;
    copy.setWeight(weight);
    return copy;
}

const QFont& title()
{
    // The application font at the moment of the first call decides this font for good.
    static const QFont font = system(14, QFont::Bold);
    return font;
}

const QFont& body()
{
    static const QFont font = system(13);
    return font;
}

const QFont& bodyStrong()
{
    static const QFont font = system(13, QFont::DemiBold);
    return font;
}

const QFont& label()
{
    static const QFont font = system(13, QFont::Bold);
    return font;
}

const QFont& detail()
{
    static const QFont font = system(11.5);
    return font;
}

const QFont& caption()
{
    static const QFont font = system(11);
    return font;
}

const QFont& chip()
{
    static const QFont font = system(12, QFont::DemiBold);
    return font;
}

const QFont& input()
{
    static const QFont font = system(14);
    return font;
}

const QFont& figure()
{
    static const QFont font = system(13, QFont::Bold);
    return font;
}

bool hasExpandedFace(const QFont& font)
{
    // QFontInfo gives the family actually resolved, not just the one requested. Any one of its
    // styles whose name contains one of the three words counts.
    for (const QString& style : QFontDatabase::styles(QFontInfo(font).family())) {
        if (style.contains(QLatin1String("Expanded"), Qt::CaseInsensitive)
            || style.contains(QLatin1String("Extended"), Qt::CaseInsensitive)
            || style.contains(QLatin1String("Wide"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const QFont& clock()
{
    // An immediately invoked lambda sets the static in one step, so the database check runs only
    // once.
    static const QFont font = [] {
        QFont font = system(22, QFont::ExtraBold);
        // Only a family's own expanded face: a stretched regular face (Qt widens every glyph by a
        // quarter when the family has none) takes room from the project name beside the clock.
        if (hasExpandedFace(font))
            font.setStretch(QFont::Expanded);
        return font;
    }();
    return font;
}

} // namespace quillmoor::Typo
