#include "Core/Iso8601.h"

#include <QRegularExpression>

namespace quillmoor::Iso8601 {

namespace {

const QRegularExpression& shape()
{
    static const QRegularExpression expression(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))\z)"));
    return expression;
}

int number(const QRegularExpressionMatch& match, int group)
{
    return match.capturedView(group).toInt();
}

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

std::optional<QDateTime> parse(QStringView text, Fraction fraction)
{
    const QRegularExpressionMatch match = shape().match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    if (match.hasCaptured(7) && fraction == Fraction::Refused)
        return std::nullopt;

    const QDate date(number(match, 1), number(match, 2), number(match, 3));
    const int hour = number(match, 4), minute = number(match, 5), second = number(match, 6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    int milliseconds = 0;
    if (match.hasCaptured(7))
        milliseconds = match.captured(7).leftJustified(3, u'0').left(3).toInt();

    int offsetSeconds = 0;
    if (!match.hasCaptured(8)) {
        const int offsetHours = number(match, 10), offsetMinutes = number(match, 11);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
    }

    const QDateTime local(date, QTime(hour, minute, second, milliseconds), Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid())
        return std::nullopt;
    return local.toUTC();
}

QDateTime truncatedToSeconds(const QDateTime& instant)
{
    const qint64 milliseconds = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(floorDiv(milliseconds, 1000) * 1000, Qt::UTC);
}

QString formatWholeSeconds(const QDateTime& instant)
{
    return truncatedToSeconds(instant).toString(Qt::ISODate);
}

QString formatKeepingMilliseconds(const QDateTime& instant)
{
    const QDateTime utc = instant.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

} // namespace quillmoor::Iso8601
