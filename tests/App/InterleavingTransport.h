#pragma once

#include "Net/HTTPTransport.h"
#include "fakeservice/FakeService.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

namespace quillmoor::test {

// A transport whose requests wait until the test lets each one go, in any order and with the fate
// it chooses. The answers come from the fake service in-process, so nothing but the test's choices
// decides the order in which the service sees requests and the app sees answers.
class InterleavingTransport final : public HTTPTransport {
public:
    enum class Fate {
        Answer, // the service handles it and its answer arrives
        Drop, // the connection fails before the service sees it
        LoseAnswer, // the service handles it, then the connection fails before the answer arrives
        ServerError, // a 503 from a proxy in front of the service, which never sees it
        RateLimited, // a 429 with a Retry-After of 2 s, not handled either
        Serve, // the service handles it now; the answer waits for a later release
        LoseRequest, // the connection fails after the request left, before the service sees it
        BadGateway, // the service handles it, and a gateway in front answers 502 in its place
        GatewayTimeout, // a gateway in front answers 504 before the service sees it
    };

    struct Held {
        HTTPRequest request;
        QString label; // the kind of request ("create", "list", "refresh"…), see labelOf
        std::optional<FakeAnswer> served; // the service's answer, when it has handled the request
        QDateTime sentAt; // by the session's clock
    };

    // Called right before the service handles a request, with the account its token opens
    // (nullptr for none).
    using Delivering = std::function<void(const HTTPRequest&, const QString& label, const FakeUser* caller)>;
    // Called as a request is sent, before it waits.
    using Sending = std::function<void(const HTTPRequest&, const QString& label)>;

    // The service's clock is set to `now` before it handles each request.
    InterleavingTransport(FakeService& service, std::function<QDateTime()> now);
    ~InterleavingTransport() override;

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

    // The waiting requests, oldest first.
    QList<Held> held() const;
    // Lets the waiting request at `index` go with `fate`; its answer arrives from the event loop.
    // Returns what the service answered (status 0 when it did not see the request).
    FakeAnswer release(qsizetype index, Fate fate);
    // The app's process ends: every waiting request fails where it is, and nothing more reaches the
    // service for it (what the service handled already stays handled).
    void abandonAll();
    // The requests sent before `cutoff` reach their deadline: each fails with a time-out, whether
    // or not the service handled it.
    void expire(const QDateTime& cutoff);
    // What the service answers at once, as to a browser.
    HTTPResponse answerAtOnce(const HTTPRequest& request);
    // Every request sent so far.
    quint64 sendCount() const;
    void onDelivering(Delivering delivering) { m_delivering = std::move(delivering); }
    void onSending(Sending sending) { m_sending = std::move(sending); }

    // A short name for what the request asks: "me", "company", "assignments", "list" (the window's
    // entries), "running", "day" (one day's entries: the check of a create whose answer never came),
    // "read", "create", "update", "delete", "restart", "stop", "client", "register", "exchange",
    // "refresh", "revoke".
    static QString labelOf(const HTTPRequest& request);
    static QString fateName(Fate fate);
    static std::optional<Fate> fateNamed(const QString& name);

private:
    struct Slot;
    struct State;

    FakeAnswer handle(const HTTPRequest& request);
    // Hands a waiting request to the service, telling the observer first.
    FakeAnswer deliver(const Held& held);

    FakeService& m_service;
    std::function<QDateTime()> m_now;
    std::shared_ptr<State> m_state;
    Delivering m_delivering;
    Sending m_sending;
};

} // namespace quillmoor::test
