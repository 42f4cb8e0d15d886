#pragma once

#include "Net/HTTPRequest.h"
#include "Net/HTTPResponse.h"

#include <QCoro/QCoroTask>

namespace quillmoor {

// Sends one HTTP request and hands back its answer. Every status is an answer, not a failure: the
// callers decide what 4xx and 5xx mean. Fails with TransportError when no answer arrives (time-out,
// no network, refused or untrusted connection) and with APIError::noAnswer() when what came back is
// not an HTTP answer.
class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;

    virtual QCoro::Task<HTTPResponse> send(HTTPRequest request) = 0;
};

} // namespace quillmoor
