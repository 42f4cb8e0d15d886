#include "Core/UnicodeText.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace quillmoor::UnicodeText {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale localeFor(const QString& language)
{
    // The root locale has no language-specific case rules.
    return language.isEmpty() ? icu::Locale::getRoot() : icu::Locale(language.toLatin1().constData());
}

} // namespace

QString upper(const QString& text, const QString& language)
{
    icu::UnicodeString converted = toIcu(text);
    converted.toUpper(localeFor(language));
    return fromIcu(converted);
}

QString lower(const QString& text, const QString& language)
{
    icu::UnicodeString converted = toIcu(text);
    converted.toLower(localeFor(language));
    return fromIcu(converted);
}

qsizetype firstGraphemeLength(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? text.size() : next;
}

std::u32string scalars(const QString& text)
{
    std::u32string out;
    out.reserve(std::size_t(text.size()));
    for (const char32_t scalar : text.toUcs4())
        out.push_back(scalar);
    return out;
}

bool isUppercaseOrTitlecaseLetter(char32_t scalar)
{
    const int8_t category = u_charType(UChar32(scalar));
    return category == U_UPPERCASE_LETTER || category == U_TITLECASE_LETTER;
}

bool isLowercaseLetter(char32_t scalar)
{
    return u_charType(UChar32(scalar)) == U_LOWERCASE_LETTER;
}

bool isWhiteSpace(char32_t scalar)
{
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_WHITE_SPACE);
}

} // namespace quillmoor::UnicodeText
