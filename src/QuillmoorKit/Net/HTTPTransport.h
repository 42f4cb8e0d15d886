#pragma once

#include "Net/HTTPRequest.h"
#include "Net/HTTPResponse.h"

#include <QCoro/QCoroTask>

namespace quillmoor {

// Sends one HTTP request and hands back its answer. Every status is an answer, not a failure: the
// callers decide what 4xx and 5xx mean. Fails with TransportError when no whole answer arrives
// (time-out, no network, refused or untrusted connection, or a connection that broke after the
// status) and with APIError::noAnswer() when what came back is not an HTTP answer. A body over the
// request's limit is not read: the answer comes back with HTTPResponse::bodyTooLarge set.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request) = 0;
};

} // namespace quillmoor
