/*
 * Converts credentials to and from the stored JSON form, and renders them for logs with the tokens
 * hidden. The expiry is stored as fractional seconds since the reference instant and converted
 * through milliseconds in both directions, so a round trip keeps millisecond precision.
 */
#include "Net/Credentials.h"

#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

#include <QDebug>

#include <cmath>
#include <ostream>

namespace quillmoor {

namespace {

const QString accessTokenKey = QStringLiteral("accessToken");
const QString refreshTokenKey = QStringLiteral("refreshToken");
const QString expiresAtKey = QStringLiteral("expiresAt");
const QString scopeKey = QStringLiteral("scope");
const QString clientIdKey = QStringLiteral("clientId");

// Far beyond any expiry a server gives, and well inside what QDateTime and a double hold exactly
// to the millisecond.
constexpr double largestExpirySeconds = 1e12;

QString secretSummary(const QString& token)
{
    // Only the length shows: a 40-character token prints as <40 characters>.
    return QStringLiteral("<%1 characters>").arg(token.size());
}

} // namespace

QByteArray Credentials::toJson() const
{
    // Example: an expiry 90250 ms past the reference instant is written as 90.25.
    const double seconds = double(expiresAt.toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch) / 1000.0;
    JsonWriter json;
    json.beginObject().member(accessTokenKey, accessToken);
    // An absent refresh token leaves the member out rather than writing null.
    if (refreshToken)
        json.member(refreshTokenKey, *refreshToken);
    json.member(expiresAtKey, seconds).key(scopeKey).beginArray();
    for (const QString& granted : scope)
        json.value(granted);
    json.endArray().member(clientIdKey, clientId).endObject();
    return json.take();
}

Credentials Credentials::fromJson(QByteArrayView json)
{
    const JsonReader reader = JsonReader::fromBytes(json);
    Credentials out;
    out.accessToken = reader.string(accessTokenKey);
    out.refreshToken = reader.optionalString(refreshTokenKey);
    const double seconds = reader.number(expiresAtKey);
    // The negated comparison also rejects NaN, which fails every comparison.
    if (!(std::abs(seconds) <= largestExpirySeconds))
        throw JsonError(QStringLiteral("%1: expected an instant within range").arg(reader.pathOf(expiresAtKey)));
    out.expiresAt = QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(seconds * 1000.0)) + referenceDateMSecsSinceEpoch, Qt::UTC);
    out.scope = reader.stringList(scopeKey);
    out.clientId = reader.string(clientIdKey);
    return out;
}

QString redacted(const Credentials& credentials)
{
    return QStringLiteral("Credentials(access token %1, refresh token %2, expires %3, scope [%4], client \"%5\")")
        .arg(secretSummary(credentials.accessToken),
            credentials.refreshToken ? secretSummary(*credentials.refreshToken) : QStringLiteral("absent"),
            credentials.expiresAt.toUTC().toString(Qt::ISODateWithMs), credentials.scope.join(u' '),
            credentials.clientId);
}

QDebug operator<<(QDebug debug, const Credentials& credentials)
{
    // The saver restores the stream's quoting after noquote, so later output on the same QDebug is
    // quoted as before.
    const QDebugStateSaver saver(debug);
    debug.noquote() << redacted(credentials);
    return debug;
}

std::ostream& operator<<(std::ostream& out, const Credentials& credentials)
{
    return out << redacted(credentials).toStdString();
}

} // namespace quillmoor
