#pragma once

#include <QString>

#include <string>

// Unicode-correct text helpers on top of ICU: case mapping with a given language's rules,
// user-perceived characters (grapheme clusters) and general categories of scalars.
namespace quillmoor::UnicodeText {

// Full case mapping; `language` selects special rules ("tr", "az", "lt"), empty means none.
QString upper(const QString& text, const QString& language = {});
QString lower(const QString& text, const QString& language = {});

// Length in UTF-16 units of the first grapheme cluster of `text` (0 for an empty text).
qsizetype firstGraphemeLength(const QString& text);

// The Unicode scalars of `text`; lone surrogates come out as U+FFFD.
std::u32string scalars(const QString& text);

bool isUppercaseOrTitlecaseLetter(char32_t scalar); // general category Lu or Lt
bool isLowercaseLetter(char32_t scalar);            // general category Ll
bool isWhiteSpace(char32_t scalar);                 // the White_Space property

} // namespace quillmoor::UnicodeText
