#pragma once

#include "Desktop/HeapTrimmer.h"
#include "Net/HTTPTransport.h"

#include <memory>

namespace quillmoor {

// Sends through another transport and trims the heap once a burst of answers is over: every large
// transient allocation of the app comes from reading answers (a refresh parses and merges every
// entry of the last weeks, then frees all of it), whether or not the model changes.
class HeapTrimmingTransport final : public HTTPTransport {
public:
    explicit HeapTrimmingTransport(
        std::shared_ptr<HTTPTransport> inner, std::unique_ptr<HeapTrimmer> trimmer = std::make_unique<HeapTrimmer>());

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

    // The transport that sends.
    const std::shared_ptr<HTTPTransport>& inner() const { return m_inner; }

private:
    std::shared_ptr<HTTPTransport> m_inner;
    std::unique_ptr<HeapTrimmer> m_trimmer;
};

} // namespace quillmoor
