#include "Net/TransportError.h"

namespace quillmoor {

TransportError::TransportError(QNetworkReply::NetworkError code, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_code(code)
{
}

bool TransportError::timedOut() const
{
    // Qt's stall time-out aborts the reply, which reports itself as cancelled; the transport's own
    // deadline reports a time-out. Nothing else cancels a request.
    return m_code == QNetworkReply::TimeoutError || m_code == QNetworkReply::OperationCanceledError;
}

bool TransportError::mayHaveArrived() const
{
    switch (m_code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return false;
    default:
        return true;
    }
}

} // namespace quillmoor
