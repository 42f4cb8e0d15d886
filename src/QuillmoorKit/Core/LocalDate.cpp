#include "Core/LocalDate.h"

#include "Core/AppLanguage.h"
#include "Core/KitBundleToken.h"

#include <QDate>
#include <QLocale>

namespace quillmoor::LocalDate {

namespace {

// The days of 400 Gregorian years, the period after which the calendar repeats.
constexpr qint64 daysPerEra = 146097;
// Day 0 (1970-01-01) counted from 0000-03-01, the origin of the era arithmetic.
constexpr qint64 epochShift = 719468;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of a piece made only of ASCII digits, or nothing.
std::optional<qint64> digits(QStringView piece, qsizetype length)
{
    if (piece.size() != length)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : piece) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QString today(const QTimeZone& timeZone, const QDateTime& now)
{
    const QDate date = now.toTimeZone(timeZone).date();
    if (!date.isValid())
        return format({ 1970, 1, 1 });
    return format({ date.year(), date.month(), date.day() });
}

QString format(const Parts& parts)
{
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(parts.year),
        static_cast<long long>(parts.month), static_cast<long long>(parts.day));
}

std::optional<Parts> parts(QStringView day)
{
    // Exactly 4 + 1 + 2 + 1 + 2 characters with the hyphens in place; any other hyphen then
    // lands inside a piece and fails its digit test.
    if (day.size() != 10 || day[4] != u'-' || day[7] != u'-')
        return std::nullopt;
    const std::optional<qint64> year = digits(day.sliced(0, 4), 4);
    const std::optional<qint64> month = digits(day.sliced(5, 2), 2);
    const std::optional<qint64> dayOfMonth = digits(day.sliced(8, 2), 2);
    if (!year || !month || !dayOfMonth)
        return std::nullopt;
    return Parts { *year, *month, *dayOfMonth };
}

bool isValid(QStringView day)
{
    const std::optional<Parts> p = parts(day);
    return p && p->month >= 1 && p->month <= 12 && p->day >= 1 && p->day <= daysInMonth(p->year, p->month);
}

qint64 dayNumber(qint64 year, qint64 month, qint64 day)
{
    // Days from civil: years start on 1 March so that the leap day ends them.
    const qint64 y = month <= 2 ? year - 1 : year;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * daysPerEra + dayOfEra - epochShift;
}

Parts civil(qint64 dayNumber)
{
    // Whole eras are split off first so that shifting to the March-based origin cannot overflow;
    // the result equals the usual civil-from-days conversion for every day number.
    qint64 wholeEras = dayNumber / daysPerEra;
    qint64 dayInEra = dayNumber % daysPerEra;
    if (dayInEra < 0) {
        dayInEra += daysPerEra;
        --wholeEras;
    }
    const qint64 shifted = dayInEra + epochShift;
    const qint64 era = wholeEras + shifted / daysPerEra;
    const qint64 dayOfEra = shifted % daysPerEra;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    const qint64 day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const qint64 month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}

int weekday(qint64 dayNumber)
{
    // Day 0 was a Thursday.
    return int((dayNumber % 7 + 11) % 7);
}

QString addDays(const QString& day, qint64 n)
{
    const std::optional<Parts> p = parts(day);
    if (!p)
        return day;
    qint64 shifted = 0;
    if (__builtin_add_overflow(dayNumber(p->year, p->month, p->day), n, &shifted))
        return day;
    return format(civil(shifted));
}

int firstWeekday(const QString& weekStart)
{
    if (weekStart == u"Sunday")
        return 0;
    if (weekStart == u"Saturday")
        return 6;
    return 1;
}

QString startOfWeek(const QString& day, const QString& weekStart)
{
    const int first = firstWeekday(weekStart);
    const std::optional<Parts> p = parts(day);
    if (!p)
        return day;
    const int back = (weekday(dayNumber(p->year, p->month, p->day)) - first + 7) % 7;
    return addDays(day, -back);
}

int daysInMonth(qint64 year, qint64 month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

namespace {

// "Thursday %lld" for a weekday counted from Sunday (0). One literal call per weekday: lupdate
// reads each key with its comment.
QString weekdayAndDayFormat(int sundayFirst)
{
    switch (sundayFirst) {
    case 0:
        return KitBundleToken::text("Sunday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    case 1:
        return KitBundleToken::text("Monday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    case 2:
        return KitBundleToken::text("Tuesday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    case 3:
        return KitBundleToken::text("Wednesday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    case 4:
        return KitBundleToken::text("Thursday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    case 5:
        return KitBundleToken::text("Friday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    default:
        return KitBundleToken::text("Saturday %lld",
            "A day of the month, also inside a sentence (Saved 2 h on Logo, Thursday 19.); the chip capitalizes the "
            "first letter.");
    }
}

} // namespace

QString inlineDayLabel(const QString& day)
{
    const std::optional<Parts> p = parts(day);
    if (!p)
        return day;
    return KitBundleToken::fill(weekdayAndDayFormat(weekday(dayNumber(p->year, p->month, p->day))), { p->day });
}

QString shortLabel(const QString& day)
{
    if (!isValid(day))
        return day;
    const Parts p = *parts(day);
    // The names follow the interface language; the text around them is looked up like any other.
    const QLocale names(AppLanguage::code());
    const int sundayFirst = weekday(dayNumber(p.year, p.month, p.day));
    const QString weekdayName = names.dayName(sundayFirst == 0 ? 7 : sundayFirst, QLocale::ShortFormat);
    const QString monthName = names.monthName(int(p.month), QLocale::ShortFormat);
    return KitBundleToken::fill(
        KitBundleToken::text(
            "date.short", "A short date: abbreviated weekday, day of the month, abbreviated month (Thu 19 Nov)."),
        { weekdayName, p.day, monthName });
}

} // namespace quillmoor::LocalDate
