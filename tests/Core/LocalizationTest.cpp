/*
 * Tests localisation of interface text. KitBundleToken::fill substitutes printf-style
 * placeholders, while text and plural resolve a key through the table of the chosen language.
 * AppLanguage picks that language from a preference list and capitalises text by its rules. The
 * chosen language persists between calls, so the tests that change it run under the language
 * fixture.
 */
#include "Core/AppLanguage.h"
#include "Core/KitBundleToken.h"

#include "support/LanguageTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmoor;

namespace {

using LocalizationTest = test::LanguageTest;

} // namespace

// fill handles %@ for text, %d and %lld for integers, a zero-padded width that counts the sign
// (%03lld of -5 is -05), positional %n$@, and %% for a literal percent. Text under %lld and an
// integer under %@ are written as given. Placeholders without an argument, unknown specifiers and
// a trailing % stay in the output.
TEST(TextFill, FillsPlaceholdersInOrder)
{
    struct Case {
        QString format;
        std::initializer_list<TextArgument> arguments;
        QString expected;
    };
    const Case cases[] = {
        { QStringLiteral("Away %@: keep or drop?"), { QStringLiteral("12 min") },
            QStringLiteral("Away 12 min: keep or drop?") },
        { QStringLiteral("%lld h %lld"), { 7, 5 }, QStringLiteral("7 h 5") },
        { QStringLiteral("%lld h %02lld"), { 7, 5 }, QStringLiteral("7 h 05") },
        { QStringLiteral("%lld h %02lld"), { 7, 45 }, QStringLiteral("7 h 45") },
        { QStringLiteral("%@ %lld %@"), { QStringLiteral("Mon"), 3, QStringLiteral("Nov") },
            QStringLiteral("Mon 3 Nov") },
        { QStringLiteral("%2$@ before %1$@"), { QStringLiteral("a"), QStringLiteral("b") },
            QStringLiteral("b before a") },
        { QStringLiteral("Keychain refused (%d)."), { -25299 }, QStringLiteral("Keychain refused (-25299).") },
        { QStringLiteral("%03lld"), { -5 }, QStringLiteral("-05") },
        { QStringLiteral("100%% sure"), {}, QStringLiteral("100% sure") },
        { QStringLiteral("Opened %@ and %@"), { QStringLiteral("x") }, QStringLiteral("Opened x and %@") },
        { QStringLiteral("A text argument in %lld"), { QStringLiteral("12") },
            QStringLiteral("A text argument in 12") },
        { QStringLiteral("An integer in %@"), { 9223372036854775807LL },
            QStringLiteral("An integer in 9223372036854775807") },
        { QStringLiteral("%lld"), { std::numeric_limits<qint64>::min() }, QStringLiteral("-9223372036854775808") },
        { QStringLiteral("Unknown %z and trailing %"), { 1 }, QStringLiteral("Unknown %z and trailing %") },
        { QStringLiteral("An argument is not read again: %@%@"), { QStringLiteral("%@"), QStringLiteral("y") },
            QStringLiteral("An argument is not read again: %@y") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitBundleToken::fill(c.format, c.arguments), c.expected) << c.format.toStdString();
}

// An empty list or a list with no shipped language both give English.
TEST_F(LocalizationTest, CodeIsEnglishWhenNoPreferredLanguageIsShipped)
{
    AppLanguage::choose({});
    EXPECT_EQ(AppLanguage::code(), u"en");
    AppLanguage::choose({ QStringLiteral("xx-YY"), QStringLiteral("zz") });
    EXPECT_EQ(AppLanguage::code(), u"en");
}

// A regional tag matches by its language part, so de-CH gives de. The first shipped entry wins, so
// en_GB ahead of de gives English, which shows that the underscore form is matched too.
TEST_F(LocalizationTest, CodeFollowsTheFirstShippedPreferredLanguage)
{
    ASSERT_TRUE(AppLanguage::shippedLanguages().contains(QStringLiteral("de")));
    AppLanguage::choose({ QStringLiteral("fr-FR"), QStringLiteral("de-CH"), QStringLiteral("en-US") });
    EXPECT_EQ(AppLanguage::code(), u"de");
    AppLanguage::choose({ QStringLiteral("en_GB"), QStringLiteral("de") });
    EXPECT_EQ(AppLanguage::code(), u"en");
}

// In English the keys read as their own text. After de-DE is chosen, the German table supplies its
// own wording and abbreviations for the same keys.
TEST_F(LocalizationTest, LookupsGoThroughTheTableOfTheChosenLanguage)
{
    EXPECT_EQ(KitBundleToken::fill(
                  KitBundleToken::text("%lld h %lld",
                      "A short duration in hours and minutes; English writes the minutes on two digits (7 h 05)."),
                  { 7, 5 }),
        u"7 h 05");
    EXPECT_EQ(
        KitBundleToken::fill(KitBundleToken::text("%lld min", "A short duration under an hour (45 min)."), { 45 }),
        u"45 min");
    EXPECT_EQ(KitBundleToken::text("No timer is running."), u"No timer is running.");

    AppLanguage::choose({ QStringLiteral("de-DE") });
    EXPECT_EQ(
        KitBundleToken::fill(KitBundleToken::text("%lld min", "A short duration under an hour (45 min)."), { 45 }),
        u"45 Min.");
    EXPECT_EQ(KitBundleToken::text("No timer is running."), u"Es läuft kein Timer.");
    // A key the table lacks falls back to its English text.
    EXPECT_EQ(KitBundleToken::fill(KitBundleToken::text("Not in any table %@"), { QStringLiteral("x") }),
        u"Not in any table x");
}

// 1 takes the singular form in both languages, and 0 takes the plural in English.
TEST_F(LocalizationTest, PluralsTakeTheFormOfTheirCountInTheChosenLanguage)
{
    struct Case {
        const char* language;
        qint64 count;
        QString expected;
    };
    const Case cases[] = {
        { "en", 1, QStringLiteral("1 minute") },
        { "en", 0, QStringLiteral("0 minutes") },
        { "en", 2, QStringLiteral("2 minutes") },
        { "en", 21, QStringLiteral("21 minutes") },
        // Beyond an int, the count still picks a form and is written whole.
        { "en", 4'294'967'297, QStringLiteral("4294967297 minutes") },
        { "en", std::numeric_limits<qint64>::max(), QStringLiteral("9223372036854775807 minutes") },
        { "de", 1, QStringLiteral("1 Minute") },
        { "de", 2, QStringLiteral("2 Minuten") },
        { "de", 4'294'967'297, QStringLiteral("4294967297 Minuten") },
    };
    for (const Case& c : cases) {
        AppLanguage::choose({ QString::fromLatin1(c.language) });
        EXPECT_EQ(KitBundleToken::plural("%lld minutes", "A duration read by screen readers.", c.count), c.expected)
            << c.language << " " << c.count;
    }
}

// With no table entry, the count fills the first placeholder and the remaining arguments fill the
// rest, in both languages. A null second argument is accepted.
TEST_F(LocalizationTest, APluralWithoutATableEntryIsItsKeyFilledWithTheCountThenTheArguments)
{
    for (const char* language : { "en", "de" }) {
        AppLanguage::choose({ QString::fromLatin1(language) });
        EXPECT_EQ(KitBundleToken::plural("%lld left on %@ (not in any table)", nullptr, 1, QStringLiteral("Logo")),
            u"1 left on Logo (not in any table)");
    }
}

// Only the first character is changed, following the current language. Turkish and Azerbaijani map
// i to dotted İ, while English maps it to I. A leading digit leaves the text unchanged, and empty
// text stays empty.
TEST_F(LocalizationTest, CapitalizesTheFirstCharacterWithTheLanguageRules)
{
    struct Case {
        const char* language;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        { "en", QStringLiteral("yesterday"), QStringLiteral("Yesterday") },
        { "en", QStringLiteral("éte"), QStringLiteral("Éte") },
        { "en", QStringLiteral("e\u0301te"), QStringLiteral("E\u0301te") }, // decomposed accent stays attached
        { "en", QString(), QString() },
        { "en", QStringLiteral("istanbul"), QStringLiteral("Istanbul") },
        { "en", QStringLiteral("ßtraße"), QStringLiteral("SStraße") }, // full case mapping
        { "en", QStringLiteral("1st day"), QStringLiteral("1st day") },
        { "tr", QStringLiteral("istanbul"), QStringLiteral("İstanbul") },
        { "az", QStringLiteral("ilk"), QStringLiteral("İlk") },
    };
    for (const Case& c : cases) {
        AppLanguage::setCode(QString::fromLatin1(c.language));
        EXPECT_EQ(AppLanguage::capitalizingFirstLetter(c.text), c.expected)
            << c.language << " " << c.text.toStdString();
    }
}
