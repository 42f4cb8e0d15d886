#include "QuickAddFixtures.h"

#include "Core/AppLanguage.h"
#include "Core/LocalEntry.h"
#include "Core/QuickAddParser.h"

#include "support/LanguageTest.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace quillmoor;
using test::project;

namespace {

// A typed prefix's score as the matcher computes it.
constexpr double prefix(double typed, double word)
{
    return (typed / word) * 0.15 + 0.8;
}

struct Expected {
    qint64 projectId;
    qint64 taskId;
    double textScore;
    double score;
    bool taskGuessed;
};

void expectRanking(const QList<Candidate>& ranked, const std::vector<Expected>& expected, const std::string& label)
{
    ASSERT_EQ(ranked.size(), qsizetype(expected.size())) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Candidate& got = ranked[qsizetype(i)];
        const Expected& want = expected[i];
        EXPECT_EQ(got.projectId, want.projectId) << label << " #" << i;
        EXPECT_EQ(got.taskId, want.taskId) << label << " #" << i;
        EXPECT_EQ(got.textScore, want.textScore) << label << " #" << i;
        EXPECT_EQ(got.score, want.score) << label << " #" << i;
        EXPECT_EQ(got.taskGuessed, want.taskGuessed) << label << " #" << i;
    }
}

struct RankingCase {
    QStringList words;
    QHash<QString, qint64> usage;
    std::vector<Expected> expected;
    bool ambiguous;
};

void runRankingCases(const Catalog& catalog, const std::vector<RankingCase>& cases)
{
    for (const RankingCase& c : cases) {
        const std::string label = c.words.join(u' ').toStdString();
        const QList<Candidate> ranked = QuickAddParser::rankPairs(c.words, catalog, c.usage);
        expectRanking(ranked, c.expected, label);
        EXPECT_EQ(QuickAddParser::isAmbiguous(ranked), c.ambiguous) << label;
    }
}

const QHash<QString, qint64> noUsage;

using RankingLanguage = test::LanguageTest;

} // namespace

TEST(QuickAddRanking, WithoutUsage)
{
    const double webDevScore = prefix(3, 7) + prefix(3, 11) + 0.5;
    runRankingCases(test::rankingCatalog(),
        {
            { { "globex" }, noUsage, { { 13, 5, 1.0, 1.0, true } }, false },
            // Equal scores: by project name.
            { { "meetings" }, noUsage, { { 11, 2, 1.0, 1.0, false }, { 12, 4, 1.0, 1.0, false } }, true },
            { { "design" }, noUsage, { { 11, 1, 1.0, 1.0, false }, { 13, 5, 1.0, 1.0, false } }, true },
            // Each project's first task stands for it.
            { { "acme" }, noUsage, { { 11, 1, 1.0, 1.0, true }, { 12, 3, 1.0, 1.0, true } }, true },
            // The exact code beats a prefix of the name.
            { { "acm" }, noUsage, { { 11, 1, 1.0, 1.0, true }, { 12, 3, prefix(3, 4), prefix(3, 4), true } }, false },
            // A project word and a task word earn the bonus; Website / Design is dropped by "dev".
            { { "web", "dev" }, noUsage, { { 13, 6, webDevScore, webDevScore, false } }, false },
            { { "acme", "research" }, noUsage, { { 12, 3, 2.5, 2.5, false } }, false },
            { { "research", "acme" }, noUsage, { { 12, 3, 2.5, 2.5, false } }, false },
            { { "xyz" }, noUsage, {}, false },
            { {}, noUsage, {}, false },
        });
    const QList<Candidate> webDev = QuickAddParser::rankPairs({ "web", "dev" }, test::rankingCatalog(), noUsage);
    ASSERT_EQ(webDev.size(), 1);
    EXPECT_NEAR(webDev[0].textScore, 2.2052, 0.0001);
}

TEST(QuickAddRanking, RecentUseBoostsAndPicksTheGuessedTask)
{
    const QHash<QString, qint64> some { { "11:2", 5 }, { "12:4", 6 }, { "13:6", 3 } };
    const QHash<QString, qint64> heavy { { "12:4", 10 } };
    runRankingCases(test::rankingCatalog(),
        {
            { { "meetings" }, some, { { 12, 4, 1.0, 1.0 + 6 * 0.02, false }, { 11, 2, 1.0, 1.0 + 5 * 0.02, false } },
                true },
            // Development's boost (0.06) is larger than Design's (none): it replaces Design.
            { { "globex" }, some, { { 13, 6, 1.0, 1.0 + 3 * 0.02, true } }, false },
            { { "meetings" }, heavy, { { 12, 4, 1.0, 1.2, false }, { 11, 2, 1.0, 1.0, false } }, false },
            // Recent use outweighs the exact code.
            { { "acm" }, heavy, { { 12, 4, prefix(3, 4), prefix(3, 4) + 0.2, true }, { 11, 1, 1.0, 1.0, true } },
                false },
            // Ten uses or more count alike.
            { { "meetings" }, { { "12:4", 40 }, { "11:2", 10 } },
                { { 11, 2, 1.0, 1.2, false }, { 12, 4, 1.0, 1.2, false } }, true },
        });
}

// A guessed task replaces the retained one when its boost is strictly greater than the retained
// candidate's score minus its text score, as computed. With a text score of 1.0 that difference is
// 0.06000000000000005 for three uses (equal boosts keep the first task) but 0.19999999999999996 for ten
// uses or more (an equal boost of 0.2 replaces it, so the last of the equally used tasks wins).
TEST(QuickAddRanking, GuessedTaskReplacementFollowsTheStoredScores)
{
    const Catalog catalog = test::rankingCatalog();
    const QList<Candidate> three = QuickAddParser::rankPairs({ "acme" }, catalog, { { "11:1", 3 }, { "11:2", 3 } });
    ASSERT_FALSE(three.isEmpty());
    EXPECT_EQ(three[0].taskId, 1);

    const QList<Candidate> many = QuickAddParser::rankPairs({ "acme" }, catalog, { { "11:1", 10 }, { "11:2", 12 } });
    ASSERT_FALSE(many.isEmpty());
    EXPECT_EQ(many[0].projectId, 11);
    EXPECT_EQ(many[0].taskId, 2);
    EXPECT_EQ(many[0].score, 1.0 + 0.2);
}

TEST(QuickAddRanking, EqualScoresSortByLocalizedNamesThenListOrder)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Catalog catalog { {
        project(1, u"banana", std::nullopt, u"Fruit", { { 10, u"Ops" } }),
        project(2, u"Apple", std::nullopt, u"Fruit", { { 20, u"Ops" } }),
        project(3, u"apple", std::nullopt, u"Fruit", { { 30, u"Ops" } }),
        project(4, u"Apple", std::nullopt, u"Fruit", { { 40, u"Ops" } }),
    } };
    // The locale puts "apple" before "Apple" before "banana", where code points would put "Apple" first
    // and "banana" before "apple"; the two projects named "Apple" keep their catalog order.
    const QList<Candidate> ranked = QuickAddParser::rankPairs({ "fruit" }, catalog, noUsage);
    QLocale::setDefault(saved);
    ASSERT_EQ(ranked.size(), 4);
    EXPECT_EQ(ranked[0].projectId, 3);
    EXPECT_EQ(ranked[1].projectId, 2);
    EXPECT_EQ(ranked[2].projectId, 4);
    EXPECT_EQ(ranked[3].projectId, 1);
}

TEST_F(RankingLanguage, EqualScoresFollowTheInterfaceLanguageNotTheProcessLocale)
{
    const QLocale saved;
    const Catalog catalog { {
        project(1, u"banana", std::nullopt, u"Fruit", { { 10, u"Ops" } }),
        project(2, u"\u00D6l", std::nullopt, u"Fruit", { { 20, u"Ops" } }),
        project(3, u"apple", std::nullopt, u"Fruit", { { 30, u"Ops" } }),
        project(4, u"Zebra", std::nullopt, u"Fruit", { { 40, u"Ops" } }),
    } };
    const auto order = [&] {
        QList<qint64> ids;
        for (const Candidate& candidate : QuickAddParser::rankPairs({ "fruit" }, catalog, noUsage))
            ids.append(candidate.projectId);
        return ids;
    };
    struct Case {
        const char* language;
        QLocale process; // as LANG would set it
        QList<qint64> expected;
    };
    const Case cases[] = {
        // English and German put "Öl" among the O's; code points would put it last and "Zebra" first.
        { "en", QLocale::c(), { 3, 1, 2, 4 } },
        { "en", QLocale(QLocale::Swedish, QLocale::Sweden), { 3, 1, 2, 4 } },
        { "de", QLocale::c(), { 3, 1, 2, 4 } },
        // Swedish sorts "Ö" after "Z".
        { "sv", QLocale::c(), { 3, 1, 4, 2 } },
        { "sv", QLocale(QLocale::English, QLocale::UnitedStates), { 3, 1, 4, 2 } },
    };
    for (const Case& c : cases) {
        AppLanguage::setCode(QString::fromLatin1(c.language));
        QLocale::setDefault(c.process);
        EXPECT_EQ(order(), c.expected) << c.language << " under " << c.process.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(QuickAddRanking, AWordNamingProjectAndTaskEquallyIsAProjectHit)
{
    const Catalog catalog { {
        project(1, u"Ops", std::nullopt, u"", { { 10, u"Ops" } }),
        project(2, u"Alpha", std::nullopt, u"", { { 20, u"Ops" } }),
    } };
    const QList<Candidate> ranked = QuickAddParser::rankPairs({ "ops" }, catalog, noUsage);
    ASSERT_EQ(ranked.size(), 2);
    EXPECT_EQ(ranked[0].projectId, 2);
    EXPECT_FALSE(ranked[0].taskGuessed); // only the task side matches
    EXPECT_EQ(ranked[1].projectId, 1);
    EXPECT_TRUE(ranked[1].taskGuessed); // both sides score 1.0
}

TEST(QuickAddRanking, AmbiguityRule)
{
    const auto candidate = [](double textScore, double score) {
        return Candidate { 1, 1, "P", "", "T", textScore, score, false };
    };
    EXPECT_FALSE(QuickAddParser::isAmbiguous({}));
    EXPECT_FALSE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0) }));
    EXPECT_TRUE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0), candidate(1.0, 1.0) }));
    EXPECT_TRUE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0 + 0.08), candidate(1.0, 1.0) }));
    EXPECT_FALSE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0 + 0.2), candidate(1.0, 1.0) }));
    EXPECT_FALSE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0), candidate(prefix(3, 4), prefix(3, 4)) }));
    // 1.0 − 0.95 is a little above 0.05 as computed.
    EXPECT_FALSE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0), candidate(0.95, 0.95) }));
    EXPECT_TRUE(QuickAddParser::isAmbiguous({ candidate(1.0, 1.0), candidate(0.96, 0.96) }));
}

TEST(QuickAddRanking, CanAbsorb)
{
    const Catalog catalog = test::rankingCatalog();
    EXPECT_TRUE(QuickAddParser::canAbsorb({ "acme", "logo" }, catalog));
    EXPECT_FALSE(QuickAddParser::canAbsorb({ "acme", "xyz" }, catalog));
    EXPECT_TRUE(QuickAddParser::canAbsorb({ "acm" }, catalog));
    EXPECT_FALSE(QuickAddParser::canAbsorb({ "logo", "research" }, catalog)); // no single pair explains both
    EXPECT_TRUE(QuickAddParser::canAbsorb({}, catalog));
    EXPECT_FALSE(QuickAddParser::canAbsorb({}, Catalog {}));
    EXPECT_FALSE(QuickAddParser::canAbsorb({ "acme" }, Catalog {}));
    // A project without tasks gives no pair.
    EXPECT_FALSE(QuickAddParser::canAbsorb({ "empty" }, Catalog { { project(9, u"Empty", std::nullopt, u"", {}) } }));
}

// A code whose matching form is empty must not match a typed word whose matching form is empty too.
TEST(QuickAddRanking, CodeWithoutLettersOrDigitsMatchesNothing)
{
    const Catalog catalog { {
        project(1, u"Alpha", QString(), u"North", { { 10, u"Build" } }),
        project(2, u"Beta", QStringLiteral("—"), u"South", { { 20, u"Build" } }),
        project(3, u"Gamma", QStringLiteral("東京"), u"East", { { 30, u"Build" } }),
        project(4, u"Delta", QStringLiteral("D-1"), u"West", { { 40, u"Build" } }),
    } };
    for (const char* word : { "-", "…", "東京", "—" }) {
        EXPECT_TRUE(QuickAddParser::rankPairs({ QString::fromUtf8(word) }, catalog, noUsage).isEmpty()) << word;
        EXPECT_FALSE(QuickAddParser::canAbsorb({ QString::fromUtf8(word) }, catalog)) << word;
    }
    // A code with letters or digits still matches by its matching form.
    const QList<Candidate> coded = QuickAddParser::rankPairs({ "d.1" }, catalog, noUsage);
    ASSERT_EQ(coded.size(), 1);
    EXPECT_EQ(coded[0].projectId, 4);
}

TEST(QuickAddRanking, UsageCountsTheLast28DaysAndLater)
{
    const auto entry = [](const char* day, qint64 projectId, qint64 taskId) {
        LocalEntry made;
        made.spentDate = QString::fromLatin1(day);
        made.projectId = projectId;
        made.taskId = taskId;
        return made;
    };
    const QList<LocalEntry> entries {
        entry("2024-02-13", 11, 1), // 29 days before: not counted
        entry("2024-02-14", 11, 1),
        entry("2024-03-13", 11, 1),
        entry("2024-03-20", 11, 1), // after today: counted
        entry("2024-03-01", 12, 4),
        entry("2023-12-01", 13, 5),
    };
    const QHash<QString, qint64> expected { { "11:1", 3 }, { "12:4", 1 } };
    EXPECT_EQ(QuickAddParser::usage(entries, test::wednesday), expected);
    EXPECT_TRUE(QuickAddParser::usage({}, test::wednesday).isEmpty());
}
