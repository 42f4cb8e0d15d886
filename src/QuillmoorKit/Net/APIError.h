#pragma once

#include "Net/HTTPResponse.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace quillmoor {

// The one failure of the REST client: what went wrong, the HTTP status (0 without an answer), a
// sentence for the user and the wait the server asked for.
class APIError : public std::exception {
public:
    // What callers branch on; the order is the wire of nothing and may grow at the end.
    enum class Kind {
        Network, // no HTTP answer came
        Auth, // 401, or the sign-in is gone
        ReadOnly, // 403 for want of the write scope
        Forbidden, // any other 403
        NotFound, // 404
        Invalid, // 400 or 422
        RateLimited, // 429
        Server, // any other status outside 2xx
        Decoding, // a 2xx answer that is not the expected record
    };

    APIError(Kind kind, qint64 status, QString message, std::optional<double> retryAfter = std::nullopt);

    Kind kind() const { return m_kind; }
    qint64 status() const { return m_status; }
    const QString& message() const { return m_message; }
    // Seconds the server asked to wait through "retry-after".
    std::optional<double> retryAfter() const { return m_retryAfter; }

    const char* what() const noexcept override { return m_what.constData(); }

    // The failure callers show while the network is gone; its message is localized on first use.
    // The request did not leave.
    static const APIError& offline();
    // The same failure for the user, after the request may have reached the server: the server
    // may have acted on it although no answer came back.
    static APIError answerLost();
    bool isAnswerLost() const { return m_answerLost; }
    // Something answered, but not over HTTP.
    static APIError noAnswer();
    // The error of an answer whose status lies outside 200 to 299.
    static APIError from(const HTTPResponse& response);
    // The same for the answer to a write. A 502 or 504 comes from a gateway in front of the service
    // whose own answer did not reach it: the service may have carried the write out (isAnswerLost).
    static APIError fromWrite(const HTTPResponse& response);
    // "retry-after" read whole as a finite decimal number of seconds; anything else is no wait.
    static std::optional<double> parseRetryAfter(const QString& value);

    bool operator==(const APIError& other) const;

private:
    Kind m_kind;
    qint64 m_status;
    QString m_message;
    std::optional<double> m_retryAfter;
    bool m_answerLost = false;
    QByteArray m_what;
};

} // namespace quillmoor
