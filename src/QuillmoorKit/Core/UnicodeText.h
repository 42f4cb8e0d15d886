#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

// Unicode-correct text helpers on top of ICU: case mapping with a given language's rules,
// user-perceived characters (grapheme clusters) and general categories of scalars.
//
// Character boundaries come from ICU's character break iterator (UAX #29 extended grapheme
// clusters). Qt 6.4's QTextBoundaryFinder breaks rules GB9 and GB9a (it splits "a" from a following
// U+0E33, and a space from a following U+0301 after "कि"), so nothing here or elsewhere uses it.
namespace quillmoor::UnicodeText {

// Full case mapping; `language` selects special rules ("tr", "az", "lt"), empty means none.
QString upper(const QString& text, const QString& language = {});
QString lower(const QString& text, const QString& language = {});

// The character boundaries of `text` in UTF-16 units, 0 and the text's length included ({0} for an
// empty text).
std::vector<qsizetype> characterBoundaries(QStringView text);
qsizetype characterCount(QStringView text);
// Length in UTF-16 units of the first or the last character of `text` (0 for an empty text).
qsizetype firstCharacterLength(QStringView text);
qsizetype lastCharacterLength(QStringView text);

// Whether one character counts as white space: its first scalar has the White_Space property, so a
// space followed by a combining mark is white space, while the mark alone is not.
bool isWhiteSpaceCharacter(QStringView character);
// `text` without white-space characters at either end.
QStringView trimmedWhiteSpace(QStringView text);
// The runs of characters between white-space characters joined by single spaces ("  2 \u0301 h " gives
// "2 h").
QString collapsedWhiteSpace(QStringView text);

// The Unicode scalars of `text`; lone surrogates come out as U+FFFD.
std::u32string scalars(const QString& text);

bool isUppercaseOrTitlecaseLetter(char32_t scalar); // general category Lu or Lt
bool isLowercaseLetter(char32_t scalar); // general category Ll
bool isWhiteSpace(char32_t scalar); // the White_Space property

} // namespace quillmoor::UnicodeText
