/*
 * Checks Pattern, a compiled regular expression. groups() gives the whole match followed by each
 * group, nullopt for a group that took no part, and no list at all when nothing matches. The cases
 * hold the ICU behaviour callers rely on: the first match anywhere unless anchored, Unicode white
 * space for \s, and case folding only on request. They also cover $ before a final line
 * terminator, one instance shared across threads, and the program ending when an expression does
 * not compile.
 */
#include "Core/Pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace quillmoor;

namespace {

using Groups = std::optional<QList<std::optional<QString>>>;

// Renders groups as text so failures print readably: each present group in brackets, an absent one
// as (absent), and no match as its own phrase.
std::string show(const Groups& groups)
{
    if (!groups)
        return "no match";
    std::string out;
    for (const std::optional<QString>& group : *groups)
        out += group ? "[" + group->toStdString() + "]" : "(absent)";
    return out;
}

} // namespace

TEST(Pattern, GroupsGiveTheWholeMatchThenEachGroup)
{
    const Pattern colon(QStringLiteral("^([0-9]{1,3})?:([0-9]{1,2})$"));
    EXPECT_EQ(show(colon.groups(QStringLiteral("1:30"))), "[1:30][1][30]");
    EXPECT_EQ(show(colon.groups(QStringLiteral(":45"))), "[:45](absent)[45]");
    EXPECT_EQ(show(colon.groups(QStringLiteral("1:305"))), "no match");
    EXPECT_EQ(show(colon.groups(QString())), "no match");

    // The first match anywhere in the text, and an empty group is present, not absent.
    const Pattern unanchored(QStringLiteral("(a*)(b)"));
    // The first match is at the first b. a* matches empty before it, so group one is present but
    // empty.
    EXPECT_EQ(show(unanchored.groups(QStringLiteral("xxbab"))), "[b][][b]");
}

TEST(Pattern, OffsetsCountUtf16UnitsOfTheTextAsGiven)
{
    const Pattern word(QStringLiteral(R"(^(?:go to|go)\s+(.+)$)"), Pattern::Option::CaseInsensitive);
    EXPECT_EQ(show(word.groups(QStringLiteral("Go TO  Café 😀 ü"))), "[Go TO  Café 😀 ü][Café 😀 ü]");
    // \s is Unicode white space, the no-break space included.
    EXPECT_EQ(show(word.groups(QStringLiteral("go\u00a0reports"))), "[go\u00a0reports][reports]");
}

TEST(Pattern, CaseInsensitiveOnlyWhenAsked)
{
    const QString expression = QStringLiteral(R"(^(start|timer)\b\s*)");
    const Pattern plain(expression);
    const Pattern folded(expression, Pattern::Option::CaseInsensitive);
    EXPECT_FALSE(plain.matches(QStringLiteral("Start logo")));
    EXPECT_EQ(show(folded.groups(QStringLiteral("Start logo"))), "[Start ][Start]");
    EXPECT_FALSE(folded.matches(QStringLiteral("starting logo"))); // word boundary
    EXPECT_EQ(show(folded.groups(QStringLiteral("TIMER"))), "[TIMER][TIMER]");
}

TEST(Pattern, EndAnchorFollowsIcu)
{
    // ICU's $ also matches before a line terminator that ends the text.
    const Pattern stop(QStringLiteral("^(stop|pause)$"));
    EXPECT_TRUE(stop.matches(QStringLiteral("stop")));
    EXPECT_TRUE(stop.matches(QStringLiteral("stop\n")));
    EXPECT_FALSE(stop.matches(QStringLiteral("stop\nnow")));
}

TEST(Pattern, OneCompiledPatternServesManyThreads)
{
    static const Pattern shared(QStringLiteral("^([0-9]+)h$"));
    std::vector<std::thread> threads;
    std::vector<int> matched(8, 0);
    // Eight threads each match 2000 distinct numbers through one static Pattern; a lost or
    // mixed-up result anywhere drops a count below 2000.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &matched] {
            for (int i = 0; i < 2000; ++i) {
                const QString text = QString::number(i * 8 + t) + u'h';
                const auto groups = shared.groups(text);
                if (groups && (*groups)[1] == QString::number(i * 8 + t))
                    ++matched[std::size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(matched, std::vector<int>(8, 2000));
}

TEST(PatternDeathTest, AnExpressionThatDoesNotCompileStopsTheProgram)
{
    EXPECT_DEATH(Pattern(QStringLiteral("([0-9]")), "does not compile");
}
