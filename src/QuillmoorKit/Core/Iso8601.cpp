#include "Core/Iso8601.h"

#include "Core/LocalDate.h"

namespace quillmoor::Iso8601 {

namespace {

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Reads `count` ASCII digits at `at`; -1 when any is not one.
int digits(QStringView text, qsizetype at, int count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isAt(QStringView text, qsizetype at, char16_t c)
{
    return at < text.size() && text[at].unicode() == c;
}

} // namespace

// The form is fixed ("yyyy-MM-ddTHH:mm:ss", an optional fraction, then "Z" or "±HH:mm"), so it is
// read position by position: this runs for every instant of the state file at every start.
std::optional<QDateTime> parse(QStringView text, Fraction fraction)
{
    // The shortest form ends in "Z" at 19: with that many units the fixed part is read unchecked.
    if (text.size() < 20)
        return std::nullopt;
    const char16_t* const units = reinterpret_cast<const char16_t*>(text.utf16());
    bool valid = units[4] == u'-' && units[7] == u'-' && units[10] == u'T' && units[13] == u':' && units[16] == u':';
    // Each pair of digits is checked as it is read; `valid` gathers the checks without a branch per unit.
    const auto number = [units, &valid](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            const unsigned digit = unsigned(units[i]) - u'0';
            valid = valid && digit <= 9;
            value = value * 10 + int(digit);
        }
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!valid)
        return std::nullopt;

    qsizetype at = 19;
    int milliseconds = 0;
    if (isAt(text, at, u'.')) {
        if (fraction == Fraction::Refused)
            return std::nullopt;
        ++at;
        const qsizetype first = at;
        int scale = 100;
        while (at < text.size() && text[at].unicode() >= u'0' && text[at].unicode() <= u'9') {
            milliseconds += (text[at].unicode() - u'0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (isAt(text, at, u'Z')) {
        ++at;
    } else if (isAt(text, at, u'+') || isAt(text, at, u'-')) {
        const int sign = text[at].unicode() == u'-' ? -1 : 1;
        const int offsetHours = digits(text, at + 1, 2), offsetMinutes = digits(text, at + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(text, at + 3, u':') || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;

    // Only dates that Qt can hold: its calendar has no year 0.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > LocalDate::daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    const qint64 days = LocalDate::dayNumber(year, month, day);
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds, Qt::UTC);
}

QDateTime truncatedToSeconds(const QDateTime& instant)
{
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(floorDiv(milliseconds, 1000) * 1000, Qt::UTC);
}

QString formatWholeSeconds(const QDateTime& instant)
{
    const qint64 seconds = floorDiv(instant.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(seconds, 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    const LocalDate::Parts date = LocalDate::civil(days);
    if (date.year < 1 || date.year > 9999)
        return truncatedToSeconds(instant).toString(Qt::ISODate);
    // Every saved instant goes through here: the digits are placed by hand.
    char16_t text[] = u"0000-00-00T00:00:00Z";
    const auto put = [&text](int at, qint64 value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, date.year, 4);
    put(5, date.month, 2);
    put(8, date.day, 2);
    put(11, secondOfDay / 3600, 2);
    put(14, secondOfDay / 60 % 60, 2);
    put(17, secondOfDay % 60, 2);
    return QString(reinterpret_cast<const QChar*>(text), 20);
}

QString formatKeepingMilliseconds(const QDateTime& instant)
{
    const QDateTime utc = instant.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

} // namespace quillmoor::Iso8601
