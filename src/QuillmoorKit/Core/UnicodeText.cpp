#include "Core/UnicodeText.h"

#include <QList>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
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

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Two neighbouring ASCII units other than CR LF always have a character boundary between them.
bool asciiBoundary(QChar before, QChar after)
{
    return before.unicode() < 0x80 && after.unicode() < 0x80 && !(before == u'\r' && after == u'\n');
}

// ICU's character break iterator over `text` without copying it. Making an iterator loads its rules,
// so each thread keeps one and points it at the next text: one Characters at a time per thread.
class Characters {
public:
    explicit Characters(QStringView text)
    {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&m_text, reinterpret_cast<const UChar*>(text.utf16()), int64_t(text.size()), &status);
        m_iterator = iterator();
        if (m_iterator && U_SUCCESS(status))
            m_iterator->setText(&m_text, status);
        if (U_FAILURE(status))
            m_iterator = nullptr;
    }
    ~Characters() { utext_close(&m_text); }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;

    // Null when ICU could not make an iterator; callers then treat every UTF-16 unit as a character.
    icu::BreakIterator* operator->() const { return m_iterator; }
    explicit operator bool() const { return m_iterator != nullptr; }

private:
    static icu::BreakIterator* iterator()
    {
        thread_local const std::unique_ptr<icu::BreakIterator> shared = [] {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> made(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            return U_SUCCESS(status) ? std::move(made) : nullptr;
        }();
        return shared.get();
    }

    UText m_text = UTEXT_INITIALIZER;
    icu::BreakIterator* m_iterator = nullptr;
};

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

std::vector<qsizetype> characterBoundaries(QStringView text)
{
    std::vector<qsizetype> boundaries { 0 };
    if (text.isEmpty())
        return boundaries;
    if (!isAscii(text)) {
        const Characters characters(text);
        if (characters) {
            for (int32_t next = characters->next(); next != icu::BreakIterator::DONE; next = characters->next())
                boundaries.push_back(next);
            return boundaries;
        }
    }
    // In ASCII every unit is a character of its own, except a carriage return followed by a line feed.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!(text[i - 1] == u'\r' && text[i] == u'\n'))
            boundaries.push_back(i);
    }
    boundaries.push_back(text.size());
    return boundaries;
}

qsizetype characterCount(QStringView text)
{
    return qsizetype(characterBoundaries(text).size()) - 1;
}

qsizetype firstCharacterLength(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() == 1 || asciiBoundary(text[0], text[1]))
        return 1;
    const Characters characters(text);
    if (!characters)
        return 1;
    return characters->following(0);
}

qsizetype lastCharacterLength(QStringView text)
{
    const qsizetype size = text.size();
    if (size == 0)
        return 0;
    if (size == 1 || asciiBoundary(text[size - 2], text[size - 1]))
        return 1;
    const Characters characters(text);
    if (!characters)
        return 1;
    return size - characters->preceding(int32_t(size));
}

bool isWhiteSpaceCharacter(QStringView character)
{
    // Every White_Space scalar lies in the Basic Multilingual Plane, so the first UTF-16 unit decides.
    return !character.isEmpty() && isWhiteSpace(character[0].unicode());
}

QStringView trimmedWhiteSpace(QStringView text)
{
    while (!text.isEmpty()) {
        const qsizetype length = firstCharacterLength(text);
        if (!isWhiteSpaceCharacter(text.left(length)))
            break;
        text = text.mid(length);
    }
    while (!text.isEmpty()) {
        const qsizetype length = lastCharacterLength(text);
        if (!isWhiteSpaceCharacter(text.right(length)))
            break;
        text.chop(length);
    }
    return text;
}

QString collapsedWhiteSpace(QStringView text)
{
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    const auto take = [&](QStringView character, bool white) {
        if (white) {
            pendingSpace = !result.isEmpty();
            return;
        }
        if (pendingSpace)
            result += u' ';
        pendingSpace = false;
        result += character;
    };
    if (isAscii(text)) {
        // Every ASCII unit is a character of its own but CR LF, whose two units are both white space.
        for (qsizetype i = 0; i < text.size(); ++i)
            take(text.mid(i, 1), isWhiteSpace(text[i].unicode()));
        return result;
    }
    const std::vector<qsizetype> boundaries = characterBoundaries(text);
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const QStringView character = text.mid(boundaries[k], boundaries[k + 1] - boundaries[k]);
        take(character, isWhiteSpaceCharacter(character));
    }
    return result;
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
