#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Calendar days as day strings ("2025-11-20", proleptic Gregorian). Day strings sort correctly as
// plain strings, so the rest of the system compares them that way. The arithmetic works on day
// numbers (days since 1970-01-01, negative before it) with no date formatter; only `today` and
// `shortLabel` consult the platform calendar.
namespace quillmoor::LocalDate {

struct Parts {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;

    bool operator==(const Parts&) const = default;
};

// The day string of `now` in `timeZone`.
QString today(const QTimeZone& timeZone, const QDateTime& now);

// "%04d-%02d-%02d": years below 1000 are zero-padded; any other year is written as it is.
QString format(const Parts& parts);

// The numbers of a day string: exactly four, two and two ASCII digits joined by "-". The numbers
// are not range-checked ("2025-13-45" gives 2025, 13, 45).
std::optional<Parts> parts(QStringView day);

// True when `day` is a day string naming a real date (month 1 to 12, day within the month).
bool isValid(QStringView day);

// The day number of a date. Out-of-range months and days roll over arithmetically (month 13 is
// January of the next year, 30 February is 1 or 2 March). Safe for every value a day string can
// hold; magnitudes are expected well below 2^50.
qint64 dayNumber(qint64 year, qint64 month, qint64 day);

// The date of any day number.
Parts civil(qint64 dayNumber);

// 0 = Sunday, 1 = Monday, ... 6 = Saturday.
int weekday(qint64 dayNumber);

// The day string `n` days after `day` (before it for a negative `n`), normalised. A text that is
// no day string, or a shift beyond the range of day numbers, gives `day` unchanged.
QString addDays(const QString& day, qint64 n);

// The weekday an account's week begins on, from its week-start text: "Sunday" 0, "Saturday" 6,
// "Monday" and every other text 1. The match is exact and case-sensitive.
int firstWeekday(const QString& weekStart);

// The first day of the week that holds `day`; a text that is no day string comes back unchanged.
QString startOfWeek(const QString& day, const QString& weekStart);

// 28 to 31; months outside 1 to 12 have 31 days.
int daysInMonth(qint64 year, qint64 month);

// A weekday with its day of the month for use inside a sentence ("Thursday 20"), localized.
// Callers pass day strings that `parts` reads; any other text comes back unchanged.
QString inlineDayLabel(const QString& day);

// A short localized date ("Thu 20 Nov") with the weekday and month names of the interface
// language. A text that is no real date (unreadable, or a month or day out of range) comes back
// unchanged rather than as a label naming a day that does not exist.
QString shortLabel(const QString& day);

} // namespace quillmoor::LocalDate
