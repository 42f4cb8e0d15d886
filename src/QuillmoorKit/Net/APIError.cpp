/*
 * Builds the REST client's APIError values: from a refused HTTP answer, from a write's answer, and
 * the fixed network failures. from() takes the body's message, falls back to the status in words,
 * reads retry-after and maps the status to a Kind through kindOf. fromWrite adds the answer-lost
 * mark for gateway statuses. offline is one static instance, and answerLost copies it so the mark
 * never reaches the shared value.
 */
#include "Net/APIError.h"

#include "Core/JsonReader.h"
#include "Core/JsonValue.h"
#include "Core/KitBundleToken.h"
#include "Net/JSON.h"

#include <QRegularExpression>

#include <cmath>

namespace quillmoor {

namespace {

// Example: a 403 whose body has "error": "insufficient_scope" becomes ReadOnly; any other 403
// becomes Forbidden. Statuses not listed, 500 or 3xx alike, become Server.
APIError::Kind kindOf(qint64 status, const JsonValue& body)
{
    switch (status) {
    case 401:
        return APIError::Kind::Auth;
    case 403:
        return JSON::textMember(body, u"error") == u"insufficient_scope" ? APIError::Kind::ReadOnly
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

// m_what is built from m_message, which is already set because it is declared before m_what; it
// keeps the bytes that what() points to alive as long as the error.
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
    // Built once, on the first call, so its message is localized then; later calls share it.
    static const APIError error(Kind::Network, 0,
        KitBundleToken::text("You're offline. Quillmoor will catch up when the network is back.",
            "Shown when a request could not reach the server."));
    return error;
}

APIError APIError::answerLost()
{
    // A copy, so setting the mark leaves the shared offline value untouched.
    APIError error = offline();
    error.m_answerLost = true;
    return error;
}

APIError APIError::noAnswer()
{
    return APIError(Kind::Network, 0,
        KitBundleToken::text("No answer from Quillmoor.", "The server's reply was not an HTTP answer."));
}

APIError APIError::from(const HTTPResponse& response)
{
    const JsonValue body = JSON::errorBody(response.data);

    std::optional<QString> message;
    // The first key present wins: a body with both "error" and "error_description" gives the
    // description.
    for (const QStringView key : { u"message", u"error_description", u"error" }) {
        message = JSON::textMember(body, key);
        if (message)
            break;
    }
    if (!message) {
        // With status 503 this reads "Quillmoor answered 503."
        message = KitBundleToken::fill(
            KitBundleToken::text("Quillmoor answered %lld.",
                "An error from the server with no message: its HTTP status (Quillmoor answered 503.)."),
            { response.status });
    }

    std::optional<double> retryAfter;
    // A retry-after that does not parse leaves no wait.
    if (const auto header = response.header(QStringLiteral("retry-after")))
        retryAfter = parseRetryAfter(*header);

    return APIError(kindOf(response.status, body), response.status, *message, retryAfter);
}

APIError APIError::fromWrite(const HTTPResponse& response)
{
    APIError error = from(response);
    // Assigned outright: any status other than 502 or 504 leaves the mark false.
    error.m_answerLost = response.status == 502 || response.status == 504;
    return error;
}

std::optional<double> APIError::parseRetryAfter(const QString& value)
{
    // Whole text only: no white space around it, and no HTTP date, hexadecimal, "inf" or "nan"
    // (a wait that is not a finite number cannot be scheduled).
    static const QRegularExpression decimal(
        QStringLiteral(R"(^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?\z)"));
    // "120", "-5" and "1.5e1" match; " 120", "0x10" and the empty string do not.
    if (!decimal.match(value).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // The pattern still admits an exponent such as "1e999" that overflows, so the number is
    // checked as well.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

bool APIError::operator==(const APIError& other) const
{
    // m_what is left out, since it follows from m_message.
    return m_kind == other.m_kind && m_status == other.m_status && m_message == other.m_message
        && m_retryAfter == other.m_retryAfter && m_answerLost == other.m_answerLost;
}

} // namespace quillmoor
