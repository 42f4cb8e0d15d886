#include "Core/UnicodeText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmoor;

TEST(UnicodeText, CharacterBoundariesFollowTheGraphemeRules)
{
    struct Case {
        const char16_t* text;
        std::vector<qsizetype> boundaries;
    };
    const Case cases[] = {
        { u"", { 0 } }, { u"ab", { 0, 1, 2 } }, { u"a\r\nb", { 0, 1, 3, 4 } }, // CR LF is one character
        { u"e\u0301x", { 0, 2, 3 } }, // a combining mark stays with its letter
        { u"a\u0E33", { 0, 2 } }, // a spacing mark too (GB9a)
        { u"\u0915\u093F \u0301y", { 0, 2, 4, 5 } }, // after a conjunct, a space takes the mark that follows (GB9)
        { u"\t\u0301", { 0, 1, 2 } }, // never after a control
        { u"\U0001F469\u200D\U0001F4BB!", { 0, 5, 6 } }, // an emoji sequence joined by ZWJ
        { u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", { 0, 4, 8 } }, // flags pair their regional indicators
        { u"\u1100\u1161\u11A8", { 0, 3 } }, // a Hangul syllable from its jamo
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(UnicodeText::characterBoundaries(text), c.boundaries) << text.toStdString();
        EXPECT_EQ(UnicodeText::characterCount(text), qsizetype(c.boundaries.size()) - 1) << text.toStdString();
        if (!text.isEmpty()) {
            EXPECT_EQ(UnicodeText::firstCharacterLength(text), c.boundaries[1]) << text.toStdString();
            EXPECT_EQ(UnicodeText::lastCharacterLength(text), text.size() - c.boundaries[c.boundaries.size() - 2])
                << text.toStdString();
        }
    }
}

TEST(UnicodeText, ACharacterIsWhiteSpaceWhenItsFirstScalarIs)
{
    struct Case {
        const char16_t* text;
        const char16_t* trimmed;
        const char16_t* collapsed;
    };
    const Case cases[] = {
        { u"  2 h ", u"2 h", u"2 h" },
        { u"2 \u0301h", u"2 \u0301h", u"2 h" }, // a space carrying a mark still separates
        { u"\u3000\u0301 1:30 \u0301", u"1:30", u"1:30" },
        { u"2\u0301 h", u"2\u0301 h", u"2\u0301 h" }, // a mark on a digit is no white space
        { u"2h\t\u0301", u"2h\t\u0301", u"2h \u0301" }, // after a tab the mark stands alone
        { u"\u00A0\n\u2003", u"", u"" },
        { u"", u"", u"" },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(UnicodeText::trimmedWhiteSpace(text).toString(), QString::fromUtf16(c.trimmed)) << text.toStdString();
        EXPECT_EQ(UnicodeText::collapsedWhiteSpace(text), QString::fromUtf16(c.collapsed)) << text.toStdString();
    }
    EXPECT_TRUE(UnicodeText::isWhiteSpaceCharacter(u" \u0301"));
    EXPECT_FALSE(UnicodeText::isWhiteSpaceCharacter(u"\u0301"));
    EXPECT_FALSE(UnicodeText::isWhiteSpaceCharacter(u""));
}
