/*
 * Reads answer headers by lower-cased name and turns a Date header into a UTC instant. A Date
 * header in any form but the fixed GMT one yields none rather than a guess.
 */
#include "Net/HTTPResponse.h"

#include <QRegularExpression>

namespace quillmoor {

std::optional<QString> HTTPResponse::header(const QString& name) const
{
    const auto found = headers.constFind(name.toLower());
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QDateTime> HTTPResponse::date() const
{
    const std::optional<QString> text = header(QStringLiteral("date"));
    if (!text)
        return std::nullopt;
    // \z anchors at the very end, so anything after GMT, even a newline, fails the match.
    static const QRegularExpression form(QStringLiteral(
        "^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9]{2}) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) ([0-9]{4}) "
        "([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT\\z"));
    const QRegularExpressionMatch match = form.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    static const QStringList months { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"),
        QStringLiteral("Aug"), QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"),
        QStringLiteral("Dec") };
    // The month's place in the list plus one is its number: "Nov" sits at index 10, giving month
    // 11.
    const QDate day(match.captured(3).toInt(), int(months.indexOf(match.captured(2))) + 1, match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // The pattern checks digits, not ranges, so "31 Feb" or hour 25 matches it but is rejected
    // here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

} // namespace quillmoor
