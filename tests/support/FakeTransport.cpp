/*
 * Implements the fake HTTP transport on a State shared with each send coroutine. send records the
 * request, may park it in HeldCalls while keeping its request in heldRequests at the same
 * position, then takes the next outcome and returns or rethrows it. heldRequests must stay in step
 * with the waiters of HeldCalls, so every release path removes the matching request before letting
 * the send go on.
 */
#include "FakeTransport.h"

#include "HeldCalls.h"
#include "Net/TransportError.h"

#include <gtest/gtest.h>

#include <deque>

namespace quillmoor::test {

// Shared with every send in flight, so a send ended by the transport's destruction touches
// nothing that is gone.
struct FakeTransport::State {
    QList<HTTPRequest> requests;
    std::deque<Outcome> queued;
    Responder responder;
    bool holding = false;
    HeldCalls held;
    QList<HTTPRequest> heldRequests; // in the order of `held`

    Outcome next(const HTTPRequest& request)
    {
        if (!queued.empty()) {
            Outcome outcome = std::move(queued.front());
            queued.pop_front();
            return outcome;
        }
        if (responder)
            return responder(request);
        // An unscripted send fails the running test yet still ends with a network error, so the
        // code under test goes on and the test can finish.
        ADD_FAILURE() << "FakeTransport: nothing scripted for " << request.method.toStdString() << ' '
                      << request.url.toString().toStdString();
        return std::make_exception_ptr(
            TransportError(QNetworkReply::UnknownNetworkError, QStringLiteral("unscripted")));
    }
};

FakeTransport::FakeTransport()
    : m_state(std::make_shared<State>())
{
}

FakeTransport::~FakeTransport()
{
    // Cleared before ending, since ended sends do not remove their own requests.
    m_state->heldRequests.clear();
    m_state->held.endAll();
}

void FakeTransport::enqueue(HTTPResponse response)
{
    m_state->queued.emplace_back(std::move(response));
}

void FakeTransport::enqueueFailure(std::exception_ptr failure)
{
    m_state->queued.emplace_back(std::move(failure));
}

void FakeTransport::setResponder(Responder responder)
{
    m_state->responder = std::move(responder);
}

void FakeTransport::setHolding(bool holding)
{
    m_state->holding = holding;
}

qsizetype FakeTransport::heldCount() const
{
    return m_state->held.count();
}

void FakeTransport::releaseNext()
{
    // The count check keeps both lists in step: with nothing held no request is removed and the
    // failure is reported below.
    if (m_state->held.count() > 0)
        m_state->heldRequests.removeFirst();
    if (!m_state->held.releaseNext())
        ADD_FAILURE() << "FakeTransport: no send is held";
}

void FakeTransport::releaseAll()
{
    m_state->heldRequests.clear();
    m_state->held.releaseAll();
}

bool FakeTransport::releaseFirst(const std::function<bool(const HTTPRequest&)>& matches)
{
    for (qsizetype i = 0; i < m_state->heldRequests.size(); ++i) {
        if (matches(m_state->heldRequests[i])) {
            m_state->heldRequests.removeAt(i);
            // The same index fits both lists because send appends to them together and every
            // release removes from them together.
            return m_state->held.releaseAt(i);
        }
    }
    ADD_FAILURE() << "FakeTransport: no held send matches";
    return false;
}

QList<HTTPRequest> FakeTransport::heldRequests() const
{
    return m_state->heldRequests;
}

QList<HTTPRequest> FakeTransport::requests() const
{
    return m_state->requests;
}

void FakeTransport::clearRequests()
{
    m_state->requests.clear();
}

HTTPResponse FakeTransport::json(qint64 status, const QByteArray& body, QMap<QString, QString> headers)
{
    // The check is on the exact lowercase key, so a caller that sets another spelling gets a
    // second content-type entry.
    if (!headers.contains(QStringLiteral("content-type")))
        headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    return { status, std::move(headers), body };
}

QCoro::Task<HTTPResponse> FakeTransport::send(HTTPRequest request)
{
    // This copy keeps State alive while the send is suspended, even after the transport is
    // destroyed.
    const std::shared_ptr<State> state = m_state;
    state->requests.append(request);
    if (state->holding) {
        state->heldRequests.append(request);
        const bool released = co_await state->held.hold();
        if (!released)
            throw TransportError(QNetworkReply::OperationCanceledError, QStringLiteral("never answered"));
    }
    // The outcome is taken only now, after any hold, so what the test queued while the send waited
    // still applies.
    Outcome outcome = state->next(request);
    if (auto* failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    co_return std::get<HTTPResponse>(std::move(outcome));
}

} // namespace quillmoor::test
