#pragma once

#include "Net/HTTPTransport.h"


#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace quillmoor {

// The production transport: one QNetworkAccessManager on the thread that makes it, with no cookie
// store (cookies are neither kept nor sent), no cache, and redirects not followed, so a 3xx is an
// answer and a bearer or refresh token never travels to another address.
class NetworkTransport : public HTTPTransport {
public:
    // `timeout` bounds every request's wait without progress (tests shorten it); a request may ask
    // for less through HTTPRequest::timeout.
    explicit NetworkTransport(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    ~NetworkTransport() override;

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::chrono::milliseconds m_timeout;
};

} // namespace quillmoor
