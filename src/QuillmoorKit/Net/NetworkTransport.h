#pragma once

#include "Net/HTTPTransport.h"

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace quillmoor {

// The production transport: one QNetworkAccessManager on the thread that makes it, with no cookie
// store (cookies are neither kept nor sent), no cache, and redirects not followed, so a 3xx is an
// answer and a bearer or refresh token never travels to another address.
//
// Bodies are asked for unencoded ("Accept-Encoding: identity"): Qt decodes a compressed body itself
// and hides its length, so a body cut short would pass for a whole one. Reading a 1 MB list over
// loopback unencoded took as long as reading it compressed and decoded (bench/TransportBench.cpp);
// it moves more bytes (29 times as many for that list), which a refresh in the background affords.
//
// A request ends as a transport failure when nothing moves for `stallTimeout` (the session's limit)
// or when the whole answer has not arrived by the request's own deadline (HTTPRequest::timeout),
// whichever comes first; an answer cut off after its status is no answer. A body that neither a
// length nor chunks delimit, which only the connection's close ends, cannot be told from one cut
// short: it comes back marked (HTTPResponse::endedByClose) for the reader to judge. A body longer
// than the request allows is dropped unread. A write (any method but GET and HEAD) goes out at most once per
// call: Qt's HTTP layer would otherwise send it again by itself when the connection closes before
// the answer.
class NetworkTransport : public HTTPTransport {
public:
    explicit NetworkTransport(std::chrono::milliseconds stallTimeout = std::chrono::seconds(20));
    ~NetworkTransport() override;

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::chrono::milliseconds m_stallTimeout;
};

} // namespace quillmoor
