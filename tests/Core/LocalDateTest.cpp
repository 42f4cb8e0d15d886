/*
 * Tests the helpers that treat a day as a "YYYY-MM-DD" string. They cover strict parsing,
 * conversion to and from a count of days since 1970-01-01, roll-over of out-of-range months and
 * days, weekday and week-start arithmetic, the current day in a time zone, and weekday labels.
 * Most tests run a table of cases through a loop and print the failing input next to the
 * expectation. The label tests run under the language fixture because they depend on the interface
 * language.
 */
#include "Core/LocalDate.h"
#include "Core/AppLanguage.h"

#include <QDate>
#include <QTimeZone>

#include "support/LanguageTest.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace quillmoor;
using LocalDate::Parts;

namespace {

using LocalDateLabels = test::LanguageTest;

// Turns an optional date into "year/month/day", or "none" when it is empty, so that expected and
// actual results compare as one string and print readably on failure. Parts are not zero-padded,
// so 0999 shows as 999.
std::string show(const std::optional<Parts>& p)
{
    if (!p)
        return "none";
    return std::to_string(p->year) + "/" + std::to_string(p->month) + "/" + std::to_string(p->day);
}

} // namespace

// Each value is parsed without a range check. Any deviation from the exact shape fails: padding, a
// sign, another separator, a non-ASCII digit, or an extra trailing code point.
TEST(LocalDate, PartsReadsExactlyFourTwoAndTwoAsciiDigits)
{
    const std::pair<QString, std::optional<Parts>> cases[] = {
        { QStringLiteral("2025-01-05"), Parts { 2025, 1, 5 } },
        { QStringLiteral("2025-13-45"), Parts { 2025, 13, 45 } }, // no range check
        { QStringLiteral("0000-00-00"), Parts { 0, 0, 0 } },
        { QStringLiteral("0999-12-31"), Parts { 999, 12, 31 } },
        { QStringLiteral("2025-1-5"), std::nullopt },
        { QStringLiteral("2025-01-05 "), std::nullopt },
        { QStringLiteral(" 2025-01-05"), std::nullopt },
        { QStringLiteral("+025-01-05"), std::nullopt },
        { QStringLiteral("-025-01-05"), std::nullopt },
        { QStringLiteral("2025-01"), std::nullopt },
        { QStringLiteral("2025--01-05"), std::nullopt },
        { QStringLiteral("2025-01-05-01"), std::nullopt },
        { QStringLiteral("2025/01/05"), std::nullopt },
        { QStringLiteral("2025-0a-05"), std::nullopt },
        { QStringLiteral("２０２５-01-05"), std::nullopt }, // full-width digits
        { QStringLiteral("٢٠٢٥-01-05"), std::nullopt }, // Arabic-Indic digits
        { QStringLiteral("2025-01-0\u0661"), std::nullopt },
        { QStringLiteral("2025-01-05\u0301"), std::nullopt }, // a combining mark joins the last digit
        { QString(), std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(show(LocalDate::parts(text)), show(expected)) << text.toStdString();
}

// Each case is checked in both directions, so dayNumber and civil must be exact inverses. The step
// from 11016 (2000-02-29) to 11017 (2000-03-01) confirms that 2000 is a leap year. Year 0 is
// accepted: 0000-03-01 is 306 days before 0001-01-01, giving -719162 - 306 = -719468.
TEST(LocalDate, DayNumbersCountFromTheFirstOfJanuary1970)
{
    struct Case {
        Parts date;
        qint64 dayNumber;
    };
    const Case cases[] = {
        { { 1970, 1, 1 }, 0 },
        { { 1969, 12, 31 }, -1 },
        { { 2000, 3, 1 }, 11017 },
        { { 2000, 2, 29 }, 11016 },
        { { 1900, 3, 1 }, -25508 },
        { { 1600, 1, 1 }, -135140 },
        { { 1, 1, 1 }, -719162 },
        { { 0, 3, 1 }, -719468 },
        { { 9999, 12, 31 }, 2932896 },
        { { 2025, 11, 20 }, 20412 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalDate::dayNumber(c.date.year, c.date.month, c.date.day), c.dayNumber) << show(c.date);
        EXPECT_EQ(show(LocalDate::civil(c.dayNumber)), show(c.date)) << c.dayNumber;
    }
}

TEST(LocalDate, CivilAgreesWithTheProlepticGregorianCalendarOfQDate)
{
    // Every day a day string can name from 0001-01-01 (QDate has no year 0) to 9999-12-31.
    const qint64 julianDayOfEpoch = QDate(1970, 1, 1).toJulianDay();
    // Walks all of roughly 3.65 million days and compares each against QDate at Julian day n plus
    // the epoch's Julian day. ASSERT stops at the first mismatch instead of flooding the output.
    for (qint64 n = -719162; n <= 2'932'896; ++n) {
        const QDate expected = QDate::fromJulianDay(n + julianDayOfEpoch);
        const Parts date = LocalDate::civil(n);
        ASSERT_EQ(show(date), show(Parts { expected.year(), expected.month(), expected.day() })) << n;
        ASSERT_EQ(LocalDate::dayNumber(date.year, date.month, date.day), n);
    }
}

// The last value is one day short of 400 whole 400-year cycles of 146097 days before the epoch, so
// the round trip crosses a cycle boundary on the negative side.
TEST(LocalDate, CivilHandlesDayNumbersFarFromTheEpoch)
{
    for (const qint64 n :
        { qint64(-1'000'000'000'000'000), qint64(1'000'000'000'000'000), qint64(-146097) * 400 - 1 }) {
        const Parts date = LocalDate::civil(n);
        EXPECT_EQ(LocalDate::dayNumber(date.year, date.month, date.day), n) << show(date);
    }
    // The extremes do not overflow: the dates keep their order.
    EXPECT_GT(LocalDate::civil(std::numeric_limits<qint64>::max()).year, 25'000'000'000'000'000LL);
    // 2^63 days divided by 365.2425 is about 2.52e16 years, so bounds of ±2.5e16 accept only a
    // year of the right sign and close to the true size.
    EXPECT_LT(LocalDate::civil(std::numeric_limits<qint64>::min()).year, -25'000'000'000'000'000LL);
}

// dayNumber counts past the ends of a month or year. February 30 is 2 days into March in 2025 but
// 1 day in leap 2024. Month 13 is next January, month 0 is the previous December, and day 0 is the
// last day of the month before.
TEST(LocalDate, OutOfRangeMonthsAndDaysRollOver)
{
    struct Case {
        Parts written;
        Parts meant;
    };
    const Case cases[] = {
        { { 2025, 2, 30 }, { 2025, 3, 2 } },
        { { 2024, 2, 30 }, { 2024, 3, 1 } },
        { { 2025, 13, 1 }, { 2026, 1, 1 } },
        { { 2025, 0, 1 }, { 2024, 12, 1 } },
        { { 2025, 1, 0 }, { 2024, 12, 31 } },
        { { 2025, 12, 32 }, { 2026, 1, 1 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDate::dayNumber(c.written.year, c.written.month, c.written.day),
            LocalDate::dayNumber(c.meant.year, c.meant.month, c.meant.day))
            << show(c.written);
}

// 0 stands for Sunday and 6 for Saturday; day 0 is a Thursday. The expected value for the minimum
// uses (n % 7 + 11) % 7, where 11 rather than 4 lifts C++'s negative remainder above zero. For
// example, -1 gives (-1 + 11) % 7 = 3.
TEST(LocalDate, WeekdaysStartOnSunday)
{
    const std::pair<qint64, int> cases[] = {
        { 0, 4 }, // Thursday
        { -1, 3 }, // Wednesday
        { -4, 0 },
        { -7, 4 },
        { 20412, 4 }, // 2025-11-20
        { 20409, 1 }, // 2025-11-17
        { -719162, 1 }, // 0001-01-01
        { std::numeric_limits<qint64>::min(), int(((std::numeric_limits<qint64>::min() % 7) + 11) % 7) },
    };
    for (const auto& [dayNumber, expected] : cases)
        EXPECT_EQ(LocalDate::weekday(dayNumber), expected) << dayNumber;
}

// Unparseable text comes back as given. Even with a shift of 0, the output is normalised:
// 2025-13-45 becomes January 2026 plus 45 days, which is 14 February 2026. Year 0 is written as
// 0000.
TEST(LocalDate, AddDaysShiftsAndNormalises)
{
    struct Case {
        QString day;
        qint64 n;
        QString expected;
    };
    const Case cases[] = {
        { QStringLiteral("2024-02-28"), 1, QStringLiteral("2024-02-29") },
        { QStringLiteral("2023-02-28"), 1, QStringLiteral("2023-03-01") },
        { QStringLiteral("2025-01-01"), -1, QStringLiteral("2024-12-31") },
        { QStringLiteral("2024-12-31"), 1, QStringLiteral("2025-01-01") },
        { QStringLiteral("2000-02-28"), 1, QStringLiteral("2000-02-29") },
        { QStringLiteral("1900-02-28"), 1, QStringLiteral("1900-03-01") },
        { QStringLiteral("2025-11-20"), -28, QStringLiteral("2025-10-23") },
        { QStringLiteral("2025-11-20"), 365, QStringLiteral("2026-11-20") },
        { QStringLiteral("2025-02-30"), 0, QStringLiteral("2025-03-02") },
        { QStringLiteral("2025-13-45"), 0, QStringLiteral("2026-02-14") },
        { QStringLiteral("0001-01-01"), -1, QStringLiteral("0000-12-31") },
        { QStringLiteral("0999-12-31"), 1, QStringLiteral("1000-01-01") },
        { QStringLiteral("garbage"), 3, QStringLiteral("garbage") },
        { QStringLiteral("2025-1-1"), 1, QStringLiteral("2025-1-1") },
        // Shifts past the range of day numbers leave the day alone instead of overflowing.
        { QStringLiteral("2025-01-01"), std::numeric_limits<qint64>::max(), QStringLiteral("2025-01-01") },
        { QStringLiteral("1969-12-31"), std::numeric_limits<qint64>::min(), QStringLiteral("1969-12-31") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDate::addDays(c.day, c.n), c.expected) << c.day.toStdString() << " + " << c.n;
}

// The cases show that weekday names match case-sensitively. An empty name falls back to Monday.
// The day is normalised before the week start is found.
TEST(LocalDate, StartOfWeekFollowsTheAccountsFirstWeekday)
{
    struct Case {
        const char* day;
        const char* weekStart;
        const char* expected;
    };
    const Case cases[] = {
        { "2025-11-20", "Monday", "2025-11-17" }, // a Thursday
        { "2025-11-20", "Sunday", "2025-11-16" },
        { "2025-11-20", "Saturday", "2025-11-15" },
        { "2025-11-20", "monday", "2025-11-17" }, // not in the table: Monday
        { "2025-11-20", "sunday", "2025-11-17" },
        { "2025-11-20", "", "2025-11-17" },
        { "2025-11-17", "Monday", "2025-11-17" }, // already the first day
        { "2025-11-15", "Saturday", "2025-11-15" },
        { "2025-11-15", "Sunday", "2025-11-09" },
        { "2025-01-01", "Monday", "2024-12-30" }, // back across a year
        { "2025-02-30", "Monday", "2025-02-24" }, // normalised: 2 March is a Sunday
        { "garbage", "Monday", "garbage" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDate::startOfWeek(QString::fromUtf8(c.day), QString::fromUtf8(c.weekStart)),
            QString::fromUtf8(c.expected))
            << c.day << " " << c.weekStart;
}

// Gregorian leap rule: 1900 and 2100 are common years, while 2000 and year 0 are leap years.
// Months 13 and 0 give 31 days, as January and December do under roll-over.
TEST(LocalDate, DaysInMonth)
{
    struct Case {
        qint64 year;
        qint64 month;
        int days;
    };
    const Case cases[] = {
        { 2025, 1, 31 },
        { 2025, 4, 30 },
        { 2025, 6, 30 },
        { 2025, 9, 30 },
        { 2025, 11, 30 },
        { 2025, 12, 31 },
        { 2025, 2, 28 },
        { 2024, 2, 29 },
        { 1900, 2, 28 },
        { 2000, 2, 29 },
        { 2100, 2, 28 },
        { 0, 2, 29 },
        { 2025, 13, 31 },
        { 2025, 0, 31 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDate::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// Unlike parts, isValid rejects dates that exist only after roll-over, such as 29 February 2025 or
// 31 April.
TEST(LocalDate, IsValidNamesOnlyRealDates)
{
    for (const char* day : { "2025-11-20", "2024-02-29", "0000-01-01", "9999-12-31" })
        EXPECT_TRUE(LocalDate::isValid(QString::fromUtf8(day))) << day;
    for (const char* day : { "2025-02-29", "2025-13-01", "2025-00-10", "2025-04-31", "2025-01-00", "2025-1-1", "x" })
        EXPECT_FALSE(LocalDate::isValid(QString::fromUtf8(day))) << day;
}

// The instant is passed in, so the cases do not depend on the clock. At 03:30 UTC on 20 November
// it is still the 19th in New York. A default QDateTime yields day 0, and year 50 is padded to
// four digits.
TEST(LocalDate, TodayIsTheDayOfTheInstantInTheGivenTimeZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    // Stops the test when time-zone data is missing, instead of failing every case with a
    // misleading date.
    ASSERT_TRUE(berlin.isValid());
    ASSERT_TRUE(newYork.isValid());
    struct Case {
        QDateTime now;
        QTimeZone zone;
        const char* expected;
    };
    const QDateTime night(QDate(2025, 11, 20), QTime(3, 30), Qt::UTC);
    const QDateTime newYear(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC);
    const Case cases[] = {
        { night, berlin, "2025-11-20" },
        { night, newYork, "2025-11-19" },
        { night, QTimeZone::utc(), "2025-11-20" },
        { newYear, berlin, "2025-01-01" },
        { newYear, newYork, "2024-12-31" },
        { QDateTime(QDate(2024, 2, 29), QTime(23, 0), Qt::UTC), berlin, "2024-03-01" },
        { QDateTime(QDate(50, 6, 1), QTime(12, 0), Qt::UTC), QTimeZone::utc(), "0050-06-01" },
        { QDateTime(), QTimeZone::utc(), "1970-01-01" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDate::today(c.zone, c.now), QString::fromUtf8(c.expected))
            << c.now.toString(Qt::ISODate).toStdString() << " " << c.zone.id().toStdString();
}

// The full weekday name is followed by the day of the month without padding, as the 1 March case
// shows.
TEST_F(LocalDateLabels, InlineDayLabelNamesTheWeekdayAndTheDayOfTheMonth)
{
    const std::pair<const char*, const char*> cases[] = {
        { "2025-11-16", "Sunday 16" },
        { "2025-11-17", "Monday 17" },
        { "2025-11-18", "Tuesday 18" },
        { "2025-11-19", "Wednesday 19" },
        { "2025-11-20", "Thursday 20" },
        { "2025-11-21", "Friday 21" },
        { "2025-11-22", "Saturday 22" },
        { "2025-03-01", "Saturday 1" },
    };
    for (const auto& [day, expected] : cases)
        EXPECT_EQ(LocalDate::inlineDayLabel(QString::fromUtf8(day)), QString::fromUtf8(expected)) << day;
}

TEST_F(LocalDateLabels, ShortLabelUsesTheNamesOfTheInterfaceLanguage)
{
    struct Case {
        const char* language;
        const char* day;
        const char* expected;
    };
    const Case cases[] = {
        { "en", "2025-11-20", "Thu 20 Nov" },
        { "en", "2025-01-05", "Sun 5 Jan" },
        { "en", "2024-02-29", "Thu 29 Feb" },
        { "de", "2025-11-20", "Do., 20. Nov." },
        // No table of this language has the key: its own default value applies, never the key.
        { "fr", "2025-11-20", "jeu. 20 nov." },
    };
    for (const Case& c : cases) {
        // Each case sets its own language, so the cases do not depend on their order.
        AppLanguage::setCode(QString::fromUtf8(c.language));
        EXPECT_EQ(LocalDate::shortLabel(QString::fromUtf8(c.day)), QString::fromUtf8(c.expected))
            << c.language << " " << c.day;
    }
}

// Dates that parts would accept but that need roll-over come back unchanged instead of being
// normalised.
TEST_F(LocalDateLabels, ShortLabelLeavesTextsThatNameNoDateUnchanged)
{
    for (const char* day : { "garbage", "2025-13-01", "2025-00-10", "2025-02-30", "2025-01-00", "" })
        EXPECT_EQ(LocalDate::shortLabel(QString::fromUtf8(day)), QString::fromUtf8(day)) << day;
}
