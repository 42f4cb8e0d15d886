#pragma once

#include <QNetworkReply>
#include <QString>

#include <stdexcept>

namespace quillmoor {

// No whole HTTP answer arrived: the connection failed, was refused or untrusted, broke off during
// the answer, or the answer took too long. Callers treat every one of these as being offline.
class TransportError : public std::runtime_error {
public:
    TransportError(QNetworkReply::NetworkError code, const QString& description);

    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const { return QString::fromUtf8(what()); }
    // The answer stalled past the transport's limit or was not whole by the request's deadline.
    bool timedOut() const;
    // Whether the request may have reached the server: false only when the failure came before
    // anything was sent (no route, no connection, no proxy, no TLS session).
    bool mayHaveArrived() const;

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace quillmoor
