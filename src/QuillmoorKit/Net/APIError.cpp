#include "Net/APIError.h"

#include "Core/JsonReader.h"
#include "Core/KitBundleToken.h"

#include <QRegularExpression>

#include <cmath>

namespace quillmoor {

namespace {

// The body of an error answer is read loosely: anything but a JSON object counts as an empty one.
QJsonObject bodyObject(const QByteArray& data)
{
    try {
        return JsonReader::fromBytes(data).object();
    } catch (const JsonError&) {
        return {};
    }
}

std::optional<QString> textMember(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

APIError::Kind kindOf(qint64 status, const QJsonObject& body)
{
    switch (status) {
    case 401:
        return APIError::Kind::Auth;
    case 403:
        return textMember(body, QStringLiteral("error")) == u"insufficient_scope" ? APIError::Kind::ReadOnly
                                                                                   : APIError::Kind::Forbidden;
    case 400:
    case 422:
        return APIError::Kind::Invalid;
    case 404:
        return APIError::Kind::NotFound;
    case 429:
        return APIError::Kind::RateLimited;
    default:
        return APIError::Kind::Server;
    }
}

} // namespace

APIError::APIError(Kind kind, qint64 status, QString message, std::optional<double> retryAfter)
    : m_kind(kind)
    , m_status(status)
    , m_message(std::move(message))
    , m_retryAfter(retryAfter)
    , m_what(m_message.toUtf8())
{
}

const APIError& APIError::offline()
{
    static const APIError error(Kind::Network, 0,
        KitBundleToken::text("You're offline. Quillmoor will catch up when the network is back.",
            "Shown when a request could not reach the server."));
    return error;
}

APIError APIError::noAnswer()
{
    return APIError(Kind::Network, 0,
        KitBundleToken::text("No answer from Quillmoor.", "The server's reply was not an HTTP answer."));
}

APIError APIError::from(const HTTPResponse& response)
{
    const QJsonObject body = bodyObject(response.data);

    std::optional<QString> message;
    for (const char* key : {"message", "error_description", "error"}) {
        message = textMember(body, QString::fromLatin1(key));
        if (message)
            break;
    }
    if (!message) {
        message = KitBundleToken::text("Quillmoor answered %lld.",
            "An error from the server with no message: its HTTP status (Quillmoor answered 503.).", response.status);
    }

    std::optional<double> retryAfter;
    if (const auto header = response.header(QStringLiteral("retry-after")))
        retryAfter = parseRetryAfter(*header);

    return APIError(kindOf(response.status, body), response.status, *message, retryAfter);
}

std::optional<double> APIError::parseRetryAfter(const QString& value)
{
    // Whole text only: no white space around it, and no HTTP date, hexadecimal, "inf" or "nan"
    // (a wait that is not a finite number cannot be scheduled).
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\z)"));
    if (!decimal.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

bool APIError::operator==(const APIError& other) const
{
    return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message
        && m_retryAfter == other.m_retryAfter;
}

} // namespace quillmoor
