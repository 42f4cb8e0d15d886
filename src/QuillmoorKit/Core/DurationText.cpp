#include "Core/DurationText.h"

#include "Core/KitBundleToken.h"
#include "Core/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillmoor::DurationText {

namespace {

// The input is lower-cased before matching, so none of these needs options.
const Pattern& colon()
{
    static const Pattern pattern(QStringLiteral("^([0-9]{1,3})?:([0-9]{1,2})$"));
    return pattern;
}

const Pattern& hoursMinutes()
{
    static const Pattern pattern(
        QStringLiteral(R"(^([0-9]+)\s*(?:h|hr|hrs|hour|hours)\s*([0-9]{1,2})\s*(?:m|min|mins|minute|minutes)?$)"));
    return pattern;
}

const Pattern& minutes()
{
    static const Pattern pattern(QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?|\.[0-9]+)\s*(?:m|min|mins|minute|minutes)$)"));
    return pattern;
}

const Pattern& hours()
{
    static const Pattern pattern(QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?|\.[0-9]+)\s*(?:h|hr|hrs|hour|hours)?$)"));
    return pattern;
}

constexpr qint64 secondsPerMinute = 60;
constexpr qint64 secondsPerHour = 3600;

// Any count of hours or minutes at least this large is far beyond a day; counting stops there,
// so no typed number, however long, can overflow.
constexpr qint64 countCap = 1'000'000'000;

// Lower case, "," as ".", and white space as the quick-add reader sees it: a character is white space
// when its first scalar is, so a space carrying a combining mark still separates.
QString normalized(const QString& text)
{
    return UnicodeText::collapsedWhiteSpace(UnicodeText::lower(text).replace(u',', u'.'));
}

// A run of ASCII digits as a count, held at `countCap` when larger.
qint64 wholeCount(const QString& digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value >= countCap)
            return countCap;
    }
    return value;
}

Check bounded(qint64 seconds)
{
    return seconds > maxSeconds ? Check::tooLong() : Check::ok(seconds);
}

Check hoursAndMinutes(qint64 hourCount, qint64 minuteCount)
{
    if (minuteCount >= 60)
        return Check::invalid();
    return bounded(hourCount * secondsPerHour + minuteCount * secondsPerMinute);
}

// A decimal number of ASCII digits with at most one point ("12", "1.5", ".5") times `unit`
// seconds, rounded halves away from zero.
Check decimal(const QString& number, qint64 unit)
{
    const qsizetype point = number.indexOf(u'.');
    const QString wholePart = point < 0 ? number : number.first(point);
    // A whole part of 10^9 or more is more than a day in any unit, and too large to read safely.
    if (wholeCount(wholePart) >= countCap)
        return Check::tooLong();
    const QByteArray ascii = number.toLatin1();
    double value = 0;
    const std::from_chars_result read = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    // The only range error left is a fraction too small for a double: it rounds to no seconds.
    if (read.ec == std::errc::result_out_of_range)
        value = 0;
    else if (read.ec != std::errc() || read.ptr != ascii.constData() + ascii.size())
        return Check::invalid();
    const double seconds = value * double(unit);
    if (!(seconds <= double(maxSeconds + 1)))
        return Check::tooLong();
    return bounded(std::llround(seconds));
}

// Whole minutes, rounded halves up; negative durations count as none. Integer arithmetic keeps
// the rounding exact for every 64-bit number of seconds.
qint64 roundedMinutes(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return s / secondsPerMinute + (s % secondsPerMinute >= secondsPerMinute / 2 ? 1 : 0);
}

// Words a duration in whole minutes: under an hour, whole hours, or hours and minutes.
template <typename UnderAnHour, typename WholeHours, typename HoursAndMinutes>
QString inMinutes(qint64 seconds, UnderAnHour underAnHour, WholeHours wholeHours, HoursAndMinutes hoursAndMinutes)
{
    const qint64 m = roundedMinutes(seconds);
    if (m < 60)
        return underAnHour(m);
    if (m % 60 == 0)
        return wholeHours(m / 60);
    return hoursAndMinutes(m / 60, m % 60);
}

} // namespace

Check check(const QString& text)
{
    const QString n = normalized(text);
    if (n.isEmpty())
        return Check::empty();
    // The first form that matches decides; "1:75" is invalid, never read by a later form.
    if (const auto g = colon().groups(n))
        return hoursAndMinutes((*g)[1] ? wholeCount(*(*g)[1]) : 0, wholeCount(*(*g)[2]));
    if (const auto g = hoursMinutes().groups(n))
        return hoursAndMinutes(wholeCount(*(*g)[1]), wholeCount(*(*g)[2]));
    if (const auto g = minutes().groups(n))
        return decimal(*(*g)[1], secondsPerMinute);
    if (const auto g = hours().groups(n))
        return decimal(*(*g)[1], secondsPerHour);
    return Check::invalid();
}

QString human(qint64 seconds)
{
    return inMinutes(
        seconds,
        [](qint64 m) {
            return KitBundleToken::fill(
                KitBundleToken::text("%lld min", "A short duration under an hour (45 min)."), { m });
        },
        [](qint64 h) {
            return KitBundleToken::fill(
                KitBundleToken::text("%lld h", "A short duration in whole hours (8 h)."), { h });
        },
        [](qint64 h, qint64 m) {
            return KitBundleToken::fill(
                KitBundleToken::text("%lld h %lld",
                    "A short duration in hours and minutes; English writes the minutes on two digits (7 h 05)."),
                { h, m });
        });
}

QString spoken(qint64 seconds)
{
    return inMinutes(
        seconds,
        [](qint64 m) { return KitBundleToken::plural("%lld minutes", "A duration read by screen readers.", m); },
        [](qint64 h) { return KitBundleToken::plural("%lld hours", "A duration read by screen readers.", h); },
        [](qint64 h, qint64 m) {
            // Hours and minutes each take their own plural form ("1 hour 45 minutes").
            return KitBundleToken::fill(
                KitBundleToken::text(
                    "%@ %@", "A duration read by screen readers: its hours, then its minutes (7 hours 20 minutes)."),
                { KitBundleToken::plural("%lld hours", "A duration read by screen readers.", h),
                    KitBundleToken::plural("%lld minutes", "A duration read by screen readers.", m) });
        });
}

QString hm(qint64 seconds)
{
    const qint64 m = roundedMinutes(seconds);
    return QString::number(m / 60) + u':' + pad(m % 60);
}

QString menuBarClock(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return QString::number(s / secondsPerHour) + u':' + pad(s % secondsPerHour / secondsPerMinute);
}

QString clock(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    return QString::number(s / secondsPerHour) + u':' + pad(s % secondsPerHour / secondsPerMinute) + u':'
        + pad(s % secondsPerMinute);
}

QString pad(qint64 n)
{
    return n > 9 ? QString::number(n) : QLatin1Char('0') + QString::number(n);
}

const Pattern& bareNumber()
{
    static const Pattern pattern(QStringLiteral(R"(^([0-9]+(?:[.,][0-9]+)?|[.,][0-9]+)$)"));
    return pattern;
}

} // namespace quillmoor::DurationText
