#pragma once

#include "Net/HTTPTransport.h"

#include <QList>
#include <QMap>

#include <exception>
#include <functional>
#include <memory>
#include <variant>

namespace quillmoor::test {

// An HTTPTransport for model tests: it records every request and answers from a script. While it
// holds, each send waits after being recorded until the test releases it, so a test can act while
// a request is in flight.
class FakeTransport final : public HTTPTransport {
public:
    // What one send ends with: an answer, or the failure it throws.
    using Outcome = std::variant<HTTPResponse, std::exception_ptr>;
    using Responder = std::function<Outcome(const HTTPRequest&)>;

    FakeTransport();
    ~FakeTransport() override;

    // Queued outcomes are used first, in order; then the responder. A send with neither fails the
    // running test.
    void enqueue(HTTPResponse response);
    void enqueueFailure(std::exception_ptr failure);
    void setResponder(Responder responder);

    void setHolding(bool holding);
    qsizetype heldCount() const;
    // Lets the oldest held send go on; it takes its outcome at that moment.
    void releaseNext();
    void releaseAll();
    // Lets the oldest held send whose request matches go on; false (and a test failure) when none does.
    bool releaseFirst(const std::function<bool(const HTTPRequest&)>& matches);
    // The requests of the held sends, oldest first.
    QList<HTTPRequest> heldRequests() const;

    QList<HTTPRequest> requests() const;
    void clearRequests();

    // A JSON answer (content-type application/json unless `headers` say otherwise).
    static HTTPResponse json(qint64 status, const QByteArray& body, QMap<QString, QString> headers = {});

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace quillmoor::test
