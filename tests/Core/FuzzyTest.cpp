#include "Core/Fuzzy.h"

#include <gtest/gtest.h>

using namespace quillmoor;

TEST(Fuzzy, NormalizeKeepsOnlyAsciiLettersAndDigitsWithSingleSpaces)
{
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("Café Déjà-vu"), QStringLiteral("cafe deja vu") },
        { QStringLiteral("ACME, Inc."), QStringLiteral("acme inc") },
        { QStringLiteral("Straße 42"), QStringLiteral("stra e 42") },
        { QStringLiteral("--Ørsted--"), QStringLiteral("rsted") },
        { QStringLiteral("Cafe\u0301"), QStringLiteral("cafe") }, // already decomposed
        { QStringLiteral("İstanbul"), QStringLiteral("istanbul") }, // the dot above is a combining mark
        { QStringLiteral("\u212Aelvin"), QStringLiteral("kelvin") }, // the Kelvin sign decomposes to K
        { QStringLiteral("a\U0001F600b"), QStringLiteral("a b") }, // a scalar outside the BMP is one gap
        { QStringLiteral("  \t "), QString() },
        { QStringLiteral("東京"), QString() },
        { QString(), QString() },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Fuzzy::normalize(text), expected) << text.toStdString();
}

TEST(Fuzzy, WordsSplitTheMatchingForm)
{
    EXPECT_EQ(Fuzzy::words(QStringLiteral("Web-Design (v2)")), (QStringList { "web", "design", "v2" }));
    EXPECT_TRUE(Fuzzy::words(QStringLiteral("!!! …")).isEmpty());
}

TEST(Fuzzy, EditDistanceIsBoundedAndCountsSwapsAsOne)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int max;
        int expected;
    };
    const Case cases[] = {
        { u"ab", u"ba", 1, 1 }, { u"flaw", u"lawn", 5, 2 }, { u"abcd", u"wxyz", 1, 2 }, // given up after the second row
        { u"abcdef", u"ab", 2, 3 }, // the lengths alone exceed the bound
        { u"", u"ab", 2, 2 }, { u"ab", u"", 2, 2 }, // an empty second text is as far as the first is long
        { u"a", u"", 1, 1 }, { u"kitten", u"sitting", 5, 3 },
        { u"ca", u"abc", 3, 3 }, // optimal string alignment, not full Damerau
        { u"logo", u"logo", 0, 0 }, { u"é", u"e", 0, 1 }, // scalars, not their matching forms
        { u"\U0001F600a", u"a\U0001F600", 1, 1 }, // one swap of two scalars, not four UTF-16 units
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fuzzy::editDistance(QString::fromUtf16(c.a), QString::fromUtf16(c.b), c.max), c.expected)
            << QString::fromUtf16(c.a).toStdString() << " / " << QString::fromUtf16(c.b).toStdString();
}

TEST(Fuzzy, EditDistanceNeverReportsMoreThanTheBoundPlusOne)
{
    // Every row keeps a cell within the bound, yet the last cell lies beyond it.
    EXPECT_EQ(Fuzzy::editDistance(QStringLiteral("ab"), QStringLiteral("bca"), 1), 2); // the table says 3
    EXPECT_EQ(Fuzzy::editDistance(QStringLiteral("aa"), QStringLiteral("bbbb"), 2), 3); // the table says 4
}

// The score of a typed prefix as the rule computes it (its last bit can differ from the decimal written out).
constexpr double prefixScore(double typed, double word)
{
    return (typed / word) * 0.15 + 0.8;
}

TEST(Fuzzy, TokenScoreTable)
{
    struct Case {
        const char16_t* token;
        const char16_t* field;
        double expected;
    };
    const Case cases[] = {
        { u"acme", u"Acme Corp", 1.0 }, { u"Café", u"cafe", 1.0 }, { u"deja", u"Déjà vu", 1.0 },
        { u"ac", u"Acme", prefixScore(2, 4) }, { u"acm", u"Acme", prefixScore(3, 4) },
        { u"tim", u"time", prefixScore(3, 4) }, { u"timesheet", u"timesheets", prefixScore(9, 10) },
        { u"a", u"Acme", 0 }, { u"acne", u"Acme", 0.7 }, { u"logoo", u"Logo", 0.7 }, { u"desgn", u"Design", 0.7 },
        { u"dashbord", u"Dashboard", 0.7 }, { u"markte", u"Marketing", 0.6 }, { u"markt", u"Marketing", 0.6 },
        { u"marketng", u"Marketing", 0.7 }, { u"abcdefgh", u"abdcefhg", 0.6 }, { u"abcdefg", u"abcdxyz", 0 },
        { u"wd", u"Web Design", 0.85 }, { u"webdes", u"Web Design", 0.9 }, { u"web-des", u"Web Design", 0.9 },
        { u"web", u"Web Design", 1.0 }, { u"des", u"Web Design", prefixScore(3, 6) }, // the best word wins
        { u"webdesign", u"Web Design", 0.9 },
        { u"we", u"Web Design", prefixScore(2, 3) }, // not longer than the first word: no joined bonus
        { u"abc", u"Acme", 0 }, // too short for a typo
        { u"", u"Acme", 0 }, { u"!!", u"Acme", 0 }, { u"acme", u"", 0 }, { u"acme", u"---", 0 },
        { u"wd", u"Web", 0 }, // initials need two words
        { u"wdx", u"Web Design X", 0.85 }, { u"webdesignx", u"Web Design", 0 }, // longer than the joined name
    };
    for (const Case& c : cases) {
        const QString token = QString::fromUtf16(c.token);
        const QString field = QString::fromUtf16(c.field);
        EXPECT_EQ(Fuzzy::tokenScore(token, field), c.expected) << token.toStdString() << " / " << field.toStdString();
        EXPECT_EQ(Fuzzy::tokenScore(Fuzzy::query(token), Fuzzy::Field(field)), c.expected) << "prepared";
    }
}

TEST(Fuzzy, WordScoreComparesScalars)
{
    // Four scalars but eight UTF-16 units: a prefix of "𝐚𝐛𝐜𝐝𝐞" scored by scalar counts.
    const QString w = QStringLiteral("\U0001D41A\U0001D41B\U0001D41C\U0001D41D\U0001D41E");
    const QString q = QStringLiteral("\U0001D41A\U0001D41B\U0001D41C\U0001D41D");
    EXPECT_EQ(Fuzzy::wordScore(q, w), prefixScore(4, 5));
    EXPECT_EQ(Fuzzy::wordScore(QStringLiteral("\U0001D41A"), w), 0); // one scalar is too short
    EXPECT_EQ(Fuzzy::wordScore(QStringLiteral("abce"), QStringLiteral("abcd")), 0.7);
}

namespace {

// The rules of wordScore written over the bounded distance.
double wordScoreByRules(const QString& q, const QString& w)
{
    if (q.isEmpty() || w.isEmpty())
        return 0;
    if (q == w)
        return 1.0;
    const qsizetype lq = q.size();
    const qsizetype lw = w.size();
    if (lq < 2)
        return 0;
    if (w.startsWith(q))
        return prefixScore(double(lq), double(lw));
    if (lq < 4)
        return 0;
    if (Fuzzy::editDistance(q, w, 1) <= 1)
        return 0.7;
    if (lq < lw && Fuzzy::editDistance(q, w.left(lq), 1) <= 1)
        return 0.6;
    if (lq >= 7 && Fuzzy::editDistance(q, w, 2) <= 2)
        return 0.6;
    return 0;
}

QStringList allWords(const QString& alphabet, int minLength, int maxLength)
{
    QStringList words;
    QStringList current { QString() };
    for (int length = 1; length <= maxLength; ++length) {
        QStringList longer;
        for (const QString& word : current) {
            for (const QChar letter : alphabet)
                longer.append(word + letter);
        }
        current = longer;
        if (length >= minLength)
            words.append(current);
    }
    return words;
}

} // namespace

// The one-edit test that replaces the distance table for the typo rules agrees with the table on every
// pair of short words.
TEST(Fuzzy, WordScoreAgreesWithTheDistanceTable)
{
    for (const QStringList& words : { allWords(QStringLiteral("abc"), 3, 5), allWords(QStringLiteral("ab"), 6, 8) }) {
        for (const QString& q : words) {
            for (const QString& w : words)
                ASSERT_EQ(Fuzzy::wordScore(q, w), wordScoreByRules(q, w))
                    << q.toStdString() << " / " << w.toStdString();
        }
    }
}
