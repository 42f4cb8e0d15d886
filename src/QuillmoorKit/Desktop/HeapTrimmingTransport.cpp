#include "Desktop/HeapTrimmingTransport.h"

#include <QPointer>
#include <QScopeGuard>

namespace quillmoor {

HeapTrimmingTransport::HeapTrimmingTransport(std::shared_ptr<HTTPTransport> inner, std::unique_ptr<HeapTrimmer> trimmer)
    : m_inner(std::move(inner))
    , m_trimmer(std::move(trimmer))
{
}

QCoro::Task<HTTPResponse> HeapTrimmingTransport::send(HTTPRequest request)
{
    // Copied before the suspension: this transport may be gone when the answer arrives. A failure
    // ends a burst as well as an answer does.
    const std::shared_ptr<HTTPTransport> inner = m_inner;
    const QPointer<HeapTrimmer> trimmer = m_trimmer.get();
    const auto trimAfterwards = qScopeGuard([trimmer] {
        if (trimmer)
            trimmer->request();
    });
    QCoro::Task<HTTPResponse> sending = inner->send(std::move(request));
    co_return co_await std::move(sending);
}

} // namespace quillmoor
