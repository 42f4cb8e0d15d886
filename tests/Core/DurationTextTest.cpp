/*
 * Checks the duration reader and the duration writers through tables of text and second counts,
 * each row asserted on its own so a failing row names itself. check turns typed text into a Check
 * whose kind is Ok, Empty, Invalid or TooLong, with seconds meaningful only for Ok; the tables
 * cover the colon, unit, decimal-minute and decimal-hour forms, white space, and numbers far
 * beyond 64 bits. human, spoken, hm, clock and menuBarClock turn seconds back into text, writing
 * negatives as zero and int64 extremes in full. The language fixture is used by the tests whose
 * words depend on the interface language.
 */
#include "Core/DurationText.h"
#include "Core/AppLanguage.h"

#include "support/LanguageTest.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmoor;
using DurationText::Check;

namespace {

// Renders a Check as one comparable string so EXPECT_EQ prints the kind and, for Ok only, the
// seconds on failure; two Checks of the same non-Ok kind print alike whatever their seconds field
// holds.
std::string show(const Check& c)
{
    switch (c.kind) {
    case Check::Kind::Ok:
        return "ok(" + std::to_string(c.seconds) + ")";
    case Check::Kind::Empty:
        return "empty";
    case Check::Kind::Invalid:
        return "invalid";
    case Check::Kind::TooLong:
        return "tooLong";
    }
    // Reached only if kind holds a value outside the four enumerators, since every case above
    // returns.
    return "?";
}

using DurationTexts = test::LanguageTest;

// int64Max is 2562047788015215 hours, 30 minutes and 7 seconds (2562047788015215 × 3600 =
// 9223372036854774000, leaving 1807 s), which the writer tests below expect to see in full.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

} // namespace

TEST(DurationText, CheckReadsEveryForm)
{
    // Each row pairs an input with the Check it must give: "1:30" is 1 × 3600 + 30 × 60 = 5400,
    // "1:5" reads its minute as 5 and gives 3900, and "24.00013" hours is 86400.468 s, rounded to
    // the nearest second. Anything that rounds past 86400 s is TooLong, while a malformed part
    // such as minutes of 60 or more gives Invalid.
    const std::pair<const char*, Check> cases[] = {
        // hours and minutes with a colon
        { "1:30", Check::ok(5400) },
        { ":45", Check::ok(2700) },
        { "0:00", Check::ok(0) },
        { "24:00", Check::ok(86400) },
        { "24:01", Check::tooLong() },
        { "999:59", Check::tooLong() },
        { "1:75", Check::invalid() }, // minutes of 60 or more, not read by a later form
        { "1:60", Check::invalid() },
        { "1000:00", Check::invalid() },
        { "1:5", Check::ok(3900) },
        // hours and minutes with units
        { "2 h 30", Check::ok(9000) },
        { "2hours30minutes", Check::ok(9000) },
        { "2 h 5 m", Check::ok(7500) },
        { "2hr5min", Check::ok(7500) },
        { "2h 75", Check::invalid() },
        { "2h 60m", Check::invalid() },
        { "24h 1", Check::tooLong() },
        // decimal minutes
        { "90 min", Check::ok(5400) },
        { "90minutes", Check::ok(5400) },
        { "1440 m", Check::ok(86400) },
        { "1441 m", Check::tooLong() },
        { "0.01 min", Check::ok(1) },
        { "0.008 min", Check::ok(0) },
        { "0.025 min", Check::ok(2) }, // 1.5 s: halves away from zero
        { "0.0249 min", Check::ok(1) },
        { ".5m", Check::ok(30) },
        // decimal hours, the unit optional
        { "2h", Check::ok(7200) },
        { "2", Check::ok(7200) },
        { "1.5", Check::ok(5400) },
        { "1,5", Check::ok(5400) },
        { ".5h", Check::ok(1800) },
        { ",5", Check::ok(1800) },
        { "0", Check::ok(0) },
        { "24", Check::ok(86400) },
        { "90", Check::tooLong() },
        { "25", Check::tooLong() },
        { "24.00013", Check::ok(86400) }, // 86400.468 s rounds to one day
        { "24.00014", Check::tooLong() }, // 86400.504 s rounds past it
        { "0.00013888 h", Check::ok(0) }, // 0.499968 s
        { "0.00013889 h", Check::ok(1) }, // 0.500004 s
        // normalising
        { "  2   HOURS ", Check::ok(7200) },
        { "\t1\u00a0H\u2003 30\n", Check::ok(5400) },
        { "1 , 5", Check::invalid() },
        // white space per character, as the quick-add reader sees it: a space carrying a mark separates,
        // a mark on anything else, or alone after a tab, does not
        { "2 \u0301h", Check::ok(7200) },
        { "\u3000\u0301 1:30 \u0301", Check::ok(5400) },
        { "2\u0301 h", Check::invalid() },
        { "2h\t\u0301", Check::invalid() },
        // refusals
        { "", Check::empty() },
        { "   \n\t\u3000", Check::empty() },
        { "abc", Check::invalid() },
        { "2 days", Check::invalid() },
        { "1.5.5", Check::invalid() },
        { "-2h", Check::invalid() },
        { "+2h", Check::invalid() },
        { "2.h", Check::invalid() },
        { "１h", Check::invalid() }, // full-width digit
        { "2h h", Check::invalid() },
    };
    // fromUtf8 keeps the non-breaking, em and ideographic spaces, the combining acute marks and
    // the full-width digit as single characters; the failing text is echoed in quotes so leading
    // and trailing white space shows.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(show(DurationText::check(QString::fromUtf8(text))), show(expected)) << '"' << text << '"';
}

// Inputs far past 64 bits must be classified by size instead of wrapping, and any number of
// leading zeros is skipped by the decimal forms; a fraction with 100000 zeros before its 1 still
// rounds to 0 s, or to exactly 60 s when it follows one minute.
TEST(DurationText, CheckNeverOverflowsOnHugeNumbers)
{
    const QString fortyDigits(40, u'9');
    const QString manyZeros(100'000, u'0');
    // 2562047788015216 hours is one more whole hour than int64Max holds, so its seconds cannot be
    // represented in 64 bits; the row checks that it is still TooLong.
    const std::pair<QString, Check> cases[] = {
        { fortyDigits, Check::tooLong() },
        { fortyDigits + u'h', Check::tooLong() },
        { fortyDigits + QStringLiteral(" min"), Check::tooLong() },
        { fortyDigits + QStringLiteral("h 30"), Check::tooLong() },
        { fortyDigits + QStringLiteral("h 75"), Check::invalid() }, // the minutes are checked first
        { QStringLiteral("9223372036854775807h"), Check::tooLong() },
        { QStringLiteral("2562047788015216h"), Check::tooLong() },
        { QStringLiteral("999999999.9"), Check::tooLong() },
        { QStringLiteral("1000000000.5 min"), Check::tooLong() },
        { QString(400, u'9') + QStringLiteral(".5"), Check::tooLong() },
        { manyZeros + QStringLiteral("2h"), Check::ok(7200) },
        { manyZeros + QStringLiteral("1:30"), Check::invalid() }, // the colon form takes three digits at most
        { QStringLiteral("0.") + manyZeros + QStringLiteral("1"), Check::ok(0) },
        { QStringLiteral("1.") + manyZeros + QStringLiteral("1 min"), Check::ok(60) },
    };
    // Only the first 60 characters are printed on failure so the 100000-zero rows stay readable.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(show(DurationText::check(text)), show(expected)) << text.left(60).toStdString();
}

TEST_F(DurationTexts, HumanAndSpokenRoundToTheNearestMinute)
{
    struct Case {
        qint64 seconds;
        const char* human;
        const char* spoken;
    };
    // Rounding is to the nearest minute with halves up: 29 s gives 0 min, 30 s gives 1, and 3570 s
    // is 59.5 min, which rounds to 60 and is written as one hour. Past an hour the minutes are
    // padded to two digits in human form but not in spoken form, where singular and plural follow
    // each count; negatives and int64Min read as zero.
    const Case cases[] = {
        { 0, "0 min", "0 minutes" },
        { 29, "0 min", "0 minutes" },
        { 30, "1 min", "1 minute" },
        { -5, "0 min", "0 minutes" },
        { int64Min, "0 min", "0 minutes" },
        { 2700, "45 min", "45 minutes" },
        { 3569, "59 min", "59 minutes" },
        { 3570, "1 h", "1 hour" },
        { 3599, "1 h", "1 hour" },
        { 3660, "1 h 01", "1 hour 1 minute" },
        { 25500, "7 h 05", "7 hours 5 minutes" },
        { 26400, "7 h 20", "7 hours 20 minutes" },
        { 6300, "1 h 45", "1 hour 45 minutes" },
        { 7260, "2 h 01", "2 hours 1 minute" },
        { 28800, "8 h", "8 hours" },
        { 90061, "25 h 01", "25 hours 1 minute" },
        { int64Max, "2562047788015215 h 30", "2562047788015215 hours 30 minutes" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationText::human(c.seconds), QString::fromUtf8(c.human)) << c.seconds;
        EXPECT_EQ(DurationText::spoken(c.seconds), QString::fromUtf8(c.spoken)) << c.seconds;
    }
}

TEST_F(DurationTexts, HumanAndSpokenFollowTheInterfaceLanguagesTable)
{
    // After AppLanguage::choose switches the interface language to German, the same second counts
    // come out with that language's abbreviations and inflected unit words.
    AppLanguage::choose({ QStringLiteral("de") });
    EXPECT_EQ(DurationText::human(2700), u"45 Min.");
    EXPECT_EQ(DurationText::human(28800), u"8 Std.");
    EXPECT_EQ(DurationText::human(25500), u"7 Std. 05");
    struct Case {
        qint64 seconds;
        const char* spoken;
    };
    const Case cases[] = {
        { 60, "1 Minute" },
        { 2700, "45 Minuten" },
        { 3600, "1 Stunde" },
        { 6300, "1 Stunde 45 Minuten" },
        { 3660, "1 Stunde 1 Minute" },
        { 26400, "7 Stunden 20 Minuten" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationText::spoken(c.seconds), QString::fromUtf8(c.spoken)) << c.seconds;
}

TEST(DurationText, ClockForms)
{
    struct Case {
        qint64 seconds;
        const char* hm;
        const char* clock;
    };
    // hm rounds to the nearest minute (89 s is 1.48 min, giving 0:01; 90 s is 1.5, giving 0:02;
    // 3599 s reaches 1:00), while clock keeps every second; hours are never padded and grow past
    // two digits, as 360000 s gives 100:00.
    const Case cases[] = {
        { 0, "0:00", "0:00:00" },
        { -5, "0:00", "0:00:00" },
        { int64Min, "0:00", "0:00:00" },
        { 89, "0:01", "0:01:29" },
        { 90, "0:02", "0:01:30" },
        { 599, "0:10", "0:09:59" },
        { 3599, "1:00", "0:59:59" },
        { 3725, "1:02", "1:02:05" },
        { 36000, "10:00", "10:00:00" },
        { 360000, "100:00", "100:00:00" },
        { int64Max, "2562047788015215:30", "2562047788015215:30:07" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DurationText::hm(c.seconds), QString::fromUtf8(c.hm)) << c.seconds;
        EXPECT_EQ(DurationText::clock(c.seconds), QString::fromUtf8(c.clock)) << c.seconds;
    }
}

TEST(DurationText, MenuBarClockShowsCompletedMinutesOnly)
{
    // Unlike hm, menuBarClock floors to whole minutes, so 59 s still shows 0:00 and 3599 s shows
    // 0:59; int64Max drops its 7 leftover seconds and ends in :30.
    const std::pair<qint64, const char*> cases[] = {
        { -30, "0:00" },
        { 0, "0:00" },
        { 59, "0:00" },
        { 60, "0:01" },
        { 1500, "0:25" },
        { 3599, "0:59" },
        { 3600, "1:00" },
        { 36300, "10:05" },
        { 90061, "25:01" },
        { int64Max, "2562047788015215:30" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DurationText::menuBarClock(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(DurationText, PadWritesAtLeastTwoDigits)
{
    // pad adds a leading zero below 10 and never shortens a longer number.
    EXPECT_EQ(DurationText::pad(0), u"00");
    EXPECT_EQ(DurationText::pad(9), u"09");
    EXPECT_EQ(DurationText::pad(10), u"10");
    EXPECT_EQ(DurationText::pad(123), u"123");
}

TEST(DurationText, BareNumberIsALoneNumberWithAPointOrComma)
{
    // bareNumber must match the whole text: one run of digits with at most one point or comma and
    // digits after it, with leading zeros allowed and no sign, unit, colon or surrounding space.
    for (const char* text : { "2", "1,5", "1.5", ".5", ",5", "007" })
        EXPECT_TRUE(DurationText::bareNumber().matches(QString::fromUtf8(text))) << text;
    for (const char* text : { "2h", "1,5,5", "1.", "", " 2", "-1", "1:30" })
        EXPECT_FALSE(DurationText::bareNumber().matches(QString::fromUtf8(text))) << text;
}
