/*
 * Holds every request the app sends until a step releases it with a fate, and plays that fate
 * against the fake service. send records the request in `held`, keeps a slot at the same index in
 * `waiting`, and suspends on the slot's promise. release, expire and abandonAll take the entry out
 * of both lists, set the slot's response or failure, and finish the promise so the send resumes.
 * Fate::Serve lets the service carry a request out while it still waits; the served answer is
 * kept, so a later release never delivers it twice.
 */
#include "InterleavingTransport.h"

#include "Net/TransportError.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QUrlQuery>

namespace quillmoor::test {

// One per send: whoever releases it sets `response` or `failure` before finishing `released`; send
// rethrows the failure, else returns the response.
struct InterleavingTransport::Slot {
    QPromise<void> released;
    std::optional<HTTPResponse> response;
    std::exception_ptr failure;
};

// Shared with every send in flight, so a send released by the transport's destruction touches
// nothing that is gone.
struct InterleavingTransport::State {
    QList<Held> held;
    QList<std::shared_ptr<Slot>> waiting; // in the order of `held`
    // Counts every send, also those later expired or abandoned.
    quint64 sends = 0;
};

namespace {

// The decoded path is for routing and `target` keeps the encoded path with its query. Pairs split
// on '&', a pair without '=' gets an empty value: "a=1&b" gives (a, "1") and (b, "").
FakeRequest toFakeRequest(const HTTPRequest& in)
{
    FakeRequest out;
    out.method = in.method;
    out.path = in.url.path(QUrl::FullyDecoded);
    const QString query = in.url.query(QUrl::FullyEncoded);
    out.target = in.url.path(QUrl::FullyEncoded).toUtf8() + (query.isEmpty() ? QByteArray() : '?' + query.toUtf8());
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        out.query.append({ QUrl::fromPercentEncoding(pair.left(equals < 0 ? pair.size() : equals).toUtf8()),
            equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8()) });
    }
    // Header names are lowercased here and in toResponse, so lookups by lowercase name match
    // whatever case the sender used.
    for (const auto& [name, value] : in.headers)
        out.headers.append({ name.toLower(), value });
    out.body = in.body.value_or(QByteArray());
    return out;
}

HTTPResponse toResponse(const FakeAnswer& answer)
{
    HTTPResponse out;
    out.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        out.headers.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    // A content type is added only for a non-empty body, so an empty answer carries none.
    if (!answer.body.isEmpty())
        out.headers.insert(QStringLiteral("content-type"), QString::fromLatin1(answer.contentType));
    out.data = answer.body;
    return out;
}

// The connection broke after the request went out.
std::exception_ptr connectionFailed()
{
    // The service may already have carried the request out; the app cannot tell this from a lost
    // request.
    return std::make_exception_ptr(
        TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("connection closed")));
}

// A gateway's own answer, in place of the service's.
FakeAnswer gatewayAnswer(int status)
{
    FakeAnswer answer;
    answer.status = status;
    answer.body = "<html><body>Gateway error</body></html>";
    answer.contentType = "text/html";
    return answer;
}

// No connection came about: the request never left.
std::exception_ptr connectionRefused()
{
    // Unlike connectionFailed, this says the request never reached the service.
    return std::make_exception_ptr(
        TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("connection refused")));
}

} // namespace

InterleavingTransport::InterleavingTransport(FakeService& service, std::function<QDateTime()> now)
    : m_service(service)
    , m_now(std::move(now))
    , m_state(std::make_shared<State>())
{
}

InterleavingTransport::~InterleavingTransport()
{
    // Without this, sends still waiting would never resume; each gets a broken connection instead.
    abandonAll();
}

void InterleavingTransport::abandonAll()
{
    // Both lists are emptied before any promise finishes.
    const QList<std::shared_ptr<Slot>> waiting = std::exchange(m_state->waiting, {});
    m_state->held.clear();
    for (const std::shared_ptr<Slot>& slot : waiting) {
        slot->failure = connectionFailed();
        slot->released.finish();
    }
}

QCoro::Task<HTTPResponse> InterleavingTransport::send(HTTPRequest request)
{
    // This copy keeps the state alive across the co_await even if the transport is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = m_state;
    ++state->sends;
    auto slot = std::make_shared<Slot>();
    slot->released.start();
    const QFuture<void> released = slot->released.future();
    // Appended together with the slot, so index i names the same request in `held` and `waiting`;
    // `sentAt` is the session's clock at sending, which expire compares against.
    state->held.append({ request, labelOf(request), std::nullopt, m_now() });
    state->waiting.append(slot);
    // The observer hears of the request before the send suspends.
    if (m_sending)
        m_sending(request, state->held.last().label);
    co_await released;
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    co_return *slot->response;
}

// Fails each request sent strictly before `cutoff` with a timeout, served or not: sent 10:00:00
// with cutoff 10:00:30 expires, sent exactly at the cutoff stays. After a removal `i` stays put,
// as the next entry moves into it.
void InterleavingTransport::expire(const QDateTime& cutoff)
{
    for (qsizetype i = 0; i < m_state->held.size();) {
        if (m_state->held[i].sentAt >= cutoff) {
            ++i;
            continue;
        }
        m_state->held.removeAt(i);
        const std::shared_ptr<Slot> slot = m_state->waiting.takeAt(i);
        slot->failure = std::make_exception_ptr(
            TransportError(QNetworkReply::TimeoutError, QStringLiteral("no whole answer before the deadline")));
        slot->released.finish();
    }
}

QList<InterleavingTransport::Held> InterleavingTransport::held() const
{
    return m_state->held;
}

FakeAnswer InterleavingTransport::handle(const HTTPRequest& request)
{
    // The service's clock is pinned to the session's before each request, so the times it stamps
    // follow the session.
    m_service.withState([&](FakeState& state) { state.fixedNow = m_now(); });
    return m_service.handle(toFakeRequest(request));
}

FakeAnswer InterleavingTransport::deliver(const Held& held)
{
    if (m_delivering) {
        const FakeRequest request = toFakeRequest(held.request);
        // The caller is copied out of withState, as the pointer it hands back belongs to the
        // service's state.
        const std::optional<FakeUser> caller = m_service.withState([&](FakeState& s) {
            const FakeUser* user = s.caller(request);
            return user ? std::optional(*user) : std::nullopt;
        });
        m_delivering(held.request, held.label, caller ? &*caller : nullptr);
    }
    return handle(held.request);
}

HTTPResponse InterleavingTransport::answerAtOnce(const HTTPRequest& request)
{
    return toResponse(handle(request));
}

FakeAnswer InterleavingTransport::release(qsizetype index, Fate fate)
{
    // An index out of range changes nothing and answers with status 0.
    if (index < 0 || index >= m_state->held.size())
        return FakeAnswer::empty(0);
    // Serve runs the request on the service but leaves it held and its send waiting; serving it
    // again returns the kept answer.
    if (fate == Fate::Serve) {
        Held& held = m_state->held[index];
        if (!held.served)
            held.served = deliver(held);
        return *held.served;
    }
    // Every other fate ends the request: it leaves both lists at the same index.
    const Held held = m_state->held.takeAt(index);
    const std::shared_ptr<Slot> slot = m_state->waiting.takeAt(index);
    if (held.served) {
        // The service has handled it: the answer arrives, a gateway's 502 comes in its place, or the
        // connection fails on the way back.
        if (fate == Fate::Answer)
            slot->response = toResponse(*held.served);
        else if (fate == Fate::BadGateway)
            slot->response = toResponse(gatewayAnswer(502));
        else
            slot->failure = connectionFailed();
        slot->released.finish();
        return *held.served;
    }
    // Status 0 is what the caller gets for fates where the service never saw the request.
    FakeAnswer answer = FakeAnswer::empty(0);
    switch (fate) {
    case Fate::Serve:
        break;
    case Fate::Drop:
        slot->failure = connectionRefused();
        break;
    case Fate::ServerError:
        slot->response = toResponse(
            FakeAnswer::json(503, { { QStringLiteral("message"), QStringLiteral("Service unavailable") } }));
        break;
    case Fate::RateLimited: {
        FakeAnswer limited
            = FakeAnswer::json(429, { { QStringLiteral("message"), QStringLiteral("Too many requests") } });
        // Asks the app to wait two seconds before trying again.
        limited.headers.append({ QByteArray("Retry-After"), QByteArray("2") });
        slot->response = toResponse(limited);
        break;
    }
    // Looks like a lost answer to the app, yet the service never handled the request.
    case Fate::LoseRequest:
        slot->failure = connectionFailed();
        break;
    case Fate::GatewayTimeout:
        slot->response = toResponse(gatewayAnswer(504));
        break;
    case Fate::Answer:
    case Fate::LoseAnswer:
    case Fate::BadGateway: {
        // These three reach the service first, so its state changes even when the app gets a 502
        // or a broken connection.
        answer = deliver(held);
        if (fate == Fate::Answer)
            slot->response = toResponse(answer);
        else if (fate == Fate::BadGateway)
            slot->response = toResponse(gatewayAnswer(502));
        else
            slot->failure = connectionFailed();
        break;
    }
    }
    slot->released.finish();
    return answer;
}

quint64 InterleavingTransport::sendCount() const
{
    return m_state->sends;
}

// Names a request for the steps, e.g. GET "/v2/time_entries/5" splits into three parts with
// "time_entries" second, so it is "read". A list read with `from` equal to `to` is "day", and so
// is one with neither, as both values are then empty.
QString InterleavingTransport::labelOf(const HTTPRequest& request)
{
    const QStringList path = request.url.path().split(u'/', Qt::SkipEmptyParts);
    const QString last = path.value(path.size() - 1);
    if (path.value(0) == u"oauth") {
        if (last == u"register")
            return QStringLiteral("register");
        const QByteArray body = request.body.value_or(QByteArray());
        if (body.contains("grant_type=authorization_code"))
            return QStringLiteral("exchange");
        if (body.contains("grant_type=refresh_token"))
            return QStringLiteral("refresh");
        return QStringLiteral("revoke");
    }
    if (path.contains(u"project_assignments"))
        return QStringLiteral("assignments");
    if (last == u"me")
        return QStringLiteral("me");
    if (last == u"company")
        return QStringLiteral("company");
    if (last == u"clients")
        return QStringLiteral("client");
    const bool byId = path.size() >= 3 && path.value(1) == u"time_entries";
    if (request.method == "GET") {
        if (byId)
            return QStringLiteral("read");
        const QUrlQuery query(request.url);
        if (query.queryItemValue(QStringLiteral("is_running")) == u"true")
            return QStringLiteral("running");
        return query.queryItemValue(QStringLiteral("from")) == query.queryItemValue(QStringLiteral("to"))
            ? QStringLiteral("day")
            : QStringLiteral("list");
    }
    if (request.method == "POST")
        return QStringLiteral("create");
    if (request.method == "DELETE")
        return QStringLiteral("delete");
    // Writes other than POST and DELETE are named by their last path part when it is restart or
    // stop, else "update".
    if (last == u"restart" || last == u"stop")
        return last;
    return QStringLiteral("update");
}

QString InterleavingTransport::fateName(Fate fate)
{
    // These names are the last word of a release step, as in "release create 429".
    switch (fate) {
    case Fate::Answer:
        return QStringLiteral("answer");
    case Fate::Drop:
        return QStringLiteral("drop");
    case Fate::LoseAnswer:
        return QStringLiteral("lost");
    case Fate::ServerError:
        return QStringLiteral("503");
    case Fate::RateLimited:
        return QStringLiteral("429");
    case Fate::Serve:
        return QStringLiteral("serve");
    case Fate::LoseRequest:
        return QStringLiteral("lost-request");
    case Fate::BadGateway:
        return QStringLiteral("502");
    case Fate::GatewayTimeout:
        return QStringLiteral("504");
    }
    return {};
}

// Tries the name of every fate in turn; an unknown name gives nullopt.
std::optional<InterleavingTransport::Fate> InterleavingTransport::fateNamed(const QString& name)
{
    for (const Fate fate : { Fate::Answer, Fate::Drop, Fate::LoseAnswer, Fate::ServerError, Fate::RateLimited,
             Fate::Serve, Fate::LoseRequest, Fate::BadGateway, Fate::GatewayTimeout }) {
        if (fateName(fate) == name)
            return fate;
    }
    return std::nullopt;
}

} // namespace quillmoor::test
