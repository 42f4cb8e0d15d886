/*
 * Tests the production NetworkTransport against the fake service on loopback, through
 * LoopbackFixture's request and answer helpers. Each test primes the service with failNext for a
 * route key (a status, headers, body, delay and content type, or a FakeFault with a delivery
 * mode), sends one or more requests, and then checks the HTTPResponse, or the TransportError or
 * APIError the outcome carries, often against the service's log of what arrived. Here any HTTP
 * status, redirects included, comes back as an answer. Broken, stalled, timed-out or refused
 * exchanges come back as failures, and so do non-HTTP URLs. Tests that need an unused connection
 * or a shorter time-out build a NetworkTransport of their own.
 */
#include "LoopbackFixture.h"

#include "Net/APIError.h"
#include "Net/JSON.h"
#include "Net/TransportError.h"
#include "Net/UserDTO.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// Route key as the fake service names it, method then templated path; failNext and
// FakeRequest::route both use this form.
const QString me = QStringLiteral("GET /v2/users/me");

class NetworkTransportTest : public LoopbackFixture { };

} // namespace

// The transport must hand back status and body untouched; APIError::from then picks the message
// from the JSON message, error_description or error field. An empty or non-JSON body falls back to
// "Quillmoor answered <status>.", as with 502 and its HTML page, and 409 has no kind of its own,
// so it lands in Server.
TEST_F(NetworkTransportTest, EveryStatusIsAnAnswerThatMapsToItsKind)
{
    struct Case {
        int status;
        QByteArray body;
        QByteArray contentType;
        APIError::Kind kind;
        QString message;
    };
    using Kind = APIError::Kind;
    const Case cases[] = {
        { 400, R"({"message":"Bad hours"})", "application/json", Kind::Invalid, "Bad hours" },
        { 422, R"({"error_description":"Too long"})", "application/json", Kind::Invalid, "Too long" },
        { 403, R"({"error":"forbidden"})", "application/json", Kind::Forbidden, "forbidden" },
        { 404, R"({"error":"Not Found"})", "application/json", Kind::NotFound, "Not Found" },
        { 409, "", "", Kind::Server, "Quillmoor answered 409." },
        { 429, R"({"message":"Slow down"})", "application/json", Kind::RateLimited, "Slow down" },
        { 500, R"({"message":"Oops"})", "application/json", Kind::Server, "Oops" },
        { 502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html", Kind::Server,
            "Quillmoor answered 502." },
        { 503, "", "", Kind::Server, "Quillmoor answered 503." },
    };
    // Each fault is queued right before the request that takes it, so every pass sees its own
    // status and body.
    for (const Case& c : cases) {
        service.failNext(me, { c.status, {}, c.body, 0ms, c.contentType });
        const HTTPResponse response = answer(request("GET", "v2/users/me"));
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.data, c.body);
        const APIError error = APIError::from(response);
        EXPECT_EQ(error.kind(), c.kind) << c.status;
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.message(), c.message) << c.status;
    }

    // The service's own refusals.
    EXPECT_EQ(APIError::from(answer(request("GET", "v2/users/me", std::nullopt, "unknown"))).kind(), Kind::Auth);
    // A write with the read-only token draws a 403 like the Forbidden case above, yet maps to
    // ReadOnly, so the kind follows the body as well as the status.
    const HTTPResponse readOnly = answer(request("POST", "v2/clients", R"({"name":"Initech"})", readOnlyToken));
    EXPECT_EQ(APIError::from(readOnly), APIError(Kind::ReadOnly, 403, QStringLiteral("insufficient_scope")));

    // With no fault left, the service answers from its own state, which shows every primed fault
    // above was used up.
    const HTTPResponse ok = answer(request("GET", "v2/users/me"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(JSON::decode<UserDTO>(ok.data).email, u"ada@example.com");
}

// Header names come back lowercased while values keep their case. Retry-After is read as seconds,
// whole or fractional; an HTTP date yields no value.
TEST_F(NetworkTransportTest, HeadersArriveLowerCasedAndRetryAfterIsRead)
{
    // Expected parses: "120" gives 120.0, "1.5" gives 1.5, and the date form gives nullopt.
    for (const auto& [value, seconds] : { std::pair<QByteArray, std::optional<double>> { "120", 120.0 }, { "1.5", 1.5 },
             { "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt } }) {
        service.failNext(me, { 429, { { "Retry-After", value }, { "X-Request-ID", "Abc-1" } }, {}, 0ms, {} });
        const HTTPResponse response = answer(request("GET", "v2/users/me"));
        EXPECT_EQ(response.headers.value("retry-after"), QString::fromLatin1(value));
        EXPECT_EQ(response.headers.value("x-request-id"), u"Abc-1") << "values keep their case";
        EXPECT_EQ(APIError::from(response).retryAfter(), seconds) << value.toStdString();
    }
}

// A 204 with no body is still an answer, with empty data and no failure.
TEST_F(NetworkTransportTest, AnAnswerWithoutABodyHasEmptyData)
{
    service.failNext(me, { 204, {}, {}, 0ms, {} });
    const HTTPResponse response = answer(request("GET", "v2/users/me"));
    EXPECT_EQ(response.status, 204);
    EXPECT_TRUE(response.data.isEmpty());
}

// The request must reach the wire as built: the UTF-8 body byte for byte, the fixture's headers,
// and the query string in its given order.
TEST_F(NetworkTransportTest, RequestsGoOutAsGiven)
{
    const QByteArray body = R"({"notes":"Café ☕"})";
    // Seeds the state the routes run against: an assignment for project 401 and task 301, plus
    // stopped entry 9 on that project, which the PATCH, restart and DELETE below work on.
    service.withState([](FakeState& state) {
        state.assignments
            = { { 1, { 401, "Web" }, std::nullopt, { 101, "Acme" }, true, { { 1, { 301, "Design" }, true, true } } } };
        state.entries = { stoppedEntry(9, "2025-03-04") };
    });
    const HTTPResponse patched = answer(request("PATCH", "v2/time_entries/9", body));
    EXPECT_EQ(patched.status, 200);

    answer(request("GET", "v2/time_entries?from=2025-03-01&page=1&per_page=2000&to=2025-03-16&user_id=1"));
    answer(request("PATCH", "v2/time_entries/9/restart"));
    answer(request("DELETE", "v2/time_entries/9"));

    // One log entry per request, in sending order; entry 2 is the bodyless restart PATCH.
    const QList<FakeRequest> log = service.requests();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].method, "PATCH");
    EXPECT_EQ(log[0].route, u"PATCH /v2/time_entries/{id}");
    EXPECT_EQ(log[0].body, body);
    EXPECT_EQ(log[0].header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(log[0].header("authorization"), QByteArray("Bearer token-rw"));
    EXPECT_EQ(log[0].header("user-agent"), QByteArray("Quillmoor for Mac/1.0"));
    EXPECT_EQ(log[1].target, "/v2/time_entries?from=2025-03-01&page=1&per_page=2000&to=2025-03-16&user_id=1");
    EXPECT_EQ(log[2].status, 200);
    EXPECT_EQ(log[2].header("content-length"), QByteArray("0")) << "a bodyless PATCH still states its length";
    EXPECT_EQ(log[2].header("content-type"), std::nullopt);
    EXPECT_EQ(log[3].method, "DELETE");
    EXPECT_TRUE(log[3].body.isEmpty());
    EXPECT_EQ(log[3].header("content-type"), std::nullopt);
}

// The transport's 300 ms time-out must end a call whose answer is held back for 5 s.
TEST_F(NetworkTransportTest, ASlowAnswerPastTheTimeOutIsATransportFailure)
{
    NetworkTransport impatient(300ms);
    service.failNext(me, { 0, {}, {}, 5s, {} });
    QElapsedTimer clock;
    clock.start();
    const auto outcome = await(impatient.send(request("GET", "v2/users/me")));
    // The wait itself must not run out; the transport has to end the call on its own.
    ASSERT_FALSE(outcome.timedOut);
    const auto failure = outcome.errorAs<TransportError>();
    ASSERT_TRUE(failure) << "a time-out is not an answer";
    EXPECT_TRUE(failure->timedOut());
    EXPECT_FALSE(outcome.errorAs<APIError>());
    // Well under the 5 s delay, so the call gave up near its 300 ms limit and did not wait for the
    // answer.
    EXPECT_LT(clock.elapsed(), 3000);

    // A request may ask for less than the transport allows.
    service.failNext(me, { 0, {}, {}, 5s, {} });
    HTTPRequest hurried = request("GET", "v2/users/me");
    hurried.timeout = 300ms;
    // Second half: a default transport, with only the request's 300 ms time-out cutting the same 5
    // s delay short.
    clock.restart();
    EXPECT_TRUE(send(hurried).errorAs<TransportError>());
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST_F(NetworkTransportTest, ARefusedConnectionIsATransportFailure)
{
    // Listening and then closing yields a loopback port that nothing listens on, so the connection
    // is refused at once rather than timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    HTTPRequest toNowhere = request("GET", "v2/users/me");
    toNowhere.url.setPort(closedPort);
    const auto outcome = send(toNowhere);
    const auto failure = outcome.errorAs<TransportError>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(failure->timedOut());
}

// The 302 points at another route on the same service. The log holding one request proves Location
// was not followed, and APIError maps the redirect to Server.
TEST_F(NetworkTransportTest, ARedirectIsAnAnswerAndIsNotFollowed)
{
    const QByteArray elsewhere = (service.baseUrl().toString() + "v2/company").toLatin1();
    service.failNext(me, { 302, { { "Location", elsewhere } }, {}, 0ms, {} });
    const HTTPResponse response = answer(request("GET", "v2/users/me"));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), QString::fromLatin1(elsewhere));
    EXPECT_EQ(APIError::from(response).kind(), APIError::Kind::Server);
    const QList<FakeRequest> log = service.requests();
    ASSERT_EQ(log.size(), 1) << "the bearer token must not travel on";
    EXPECT_EQ(log[0].route, me);
}

TEST_F(NetworkTransportTest, CookiesAreNeitherKeptNorSent)
{
    // Only the first request takes this fault; the other two get the service's own answers, and
    // none of the three may carry a cookie header.
    service.failNext(me, { 200, { { "Set-Cookie", "session=abc; Path=/" }, { "Set-Cookie", "other=1" } }, "{}", 0ms });
    answer(request("GET", "v2/users/me"));
    answer(request("GET", "v2/users/me"));
    answer(request("GET", "v2/company"));
    const QList<FakeRequest> log = service.requests();
    ASSERT_EQ(log.size(), 3);
    for (const FakeRequest& sent : log)
        EXPECT_EQ(sent.header("cookie"), std::nullopt) << sent.path.toStdString();
}

// The count of 2 serves the cacheable answer to both requests. The second must still reach the
// service, with no If-None-Match despite the ETag.
TEST_F(NetworkTransportTest, AnswersAreNeverTakenFromACache)
{
    service.failNext(me, { 200, { { "Cache-Control", "public, max-age=3600" }, { "ETag", "\"v1\"" } }, "{}", 0ms }, 2);
    answer(request("GET", "v2/users/me"));
    answer(request("GET", "v2/users/me"));
    const QList<FakeRequest> log = service.requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].header("if-none-match"), std::nullopt);
}

// data: and file: URLs involve no server; the send ends in APIError::noAnswer, not in a
// TransportError.
TEST_F(NetworkTransportTest, SomethingOtherThanHttpIsNoAnswer)
{
    for (const char* url : { "data:application/json,{}", "file:///etc/hostname" }) {
        HTTPRequest odd;
        odd.url = QUrl(QString::fromLatin1(url));
        EXPECT_EQ(send(odd).errorAs<APIError>(), APIError::noAnswer()) << url;
    }
}

// A PATCH whose answer breaks after its status line must fail, whatever the status. MidBody gets
// 20 tries because, per the note on tries, only some event orders expose the close; StallMidBody
// is tried once.
TEST_F(NetworkTransportTest, AnAnswerBrokenOffAfterItsStatusIsATransportFailure)
{
    using Cut = FakeDelivery::Cut;
    // A write, which goes out once: Qt may send a read again after a broken answer and get a whole one.
    const QString patch = QStringLiteral("PATCH /v2/time_entries/{id}");
    const QByteArray entry = R"({"id":9,"spent_date":"2025-03-04","hours":1.0,"notes":"Logo","is_running":false})";
    struct Case {
        Cut cut;
        int status;
        int tries; // Qt takes a close for the end of the body only in some orders of events
    };
    for (const Case c :
        { Case { Cut::MidBody, 200, 20 }, Case { Cut::MidBody, 503, 20 }, Case { Cut::StallMidBody, 200, 1 } }) {
        for (int attempt = 0; attempt < c.tries; ++attempt) {
            // A transport of its own, so that no connection of an earlier sending is reused.
            NetworkTransport impatient(300ms);
            FakeFault broken;
            broken.status = c.status;
            broken.body = entry;
            broken.delivery.cut = c.cut;
            service.failNext(patch, broken);
            // The PATCH carries a JSON body, so it goes out once; a partial answer can't be
            // replaced by a resent whole one.
            const auto outcome = await(impatient.send(request("PATCH", "v2/time_entries/9", R"({"notes":"Logo"})")));
            ASSERT_FALSE(outcome.timedOut);
            // The message reports how many body bytes came back if an answer slipped through, -1
            // if none did.
            ASSERT_TRUE(outcome.errorAs<TransportError>())
                << "half a body is no answer: " << c.status << ", cut " << int(c.cut) << ", got "
                << (outcome.value ? outcome.value->data.size() : -1) << " bytes";
        }
    }
}

// The same cut, but on a gzip-delivered GET body of a little over 4000 bytes before compression,
// tried 20 times on a fresh transport each.
TEST_F(NetworkTransportTest, ACompressedAnswerCutShortIsATransportFailure)
{
    // A server that compresses whatever was asked for, and whose connection breaks halfway
    // through the compressed body. Decoded by Qt, such a body would pass for a whole one, with
    // no length left to hold it against.
    const QString read = QStringLiteral("GET /v2/time_entries/{id}");
    const QByteArray entry = R"({"id":9,"spent_date":"2025-03-04","hours":1.0,"notes":")" + QByteArray(4000, 'x')
        + R"(","is_running":false})";
    for (int attempt = 0; attempt < 20; ++attempt) {
        NetworkTransport impatient(300ms);
        FakeFault broken;
        broken.status = 200;
        broken.body = entry;
        broken.delivery.gzip = true;
        broken.delivery.cut = FakeDelivery::Cut::MidBody;
        service.failNext(read, broken);
        const auto outcome = await(impatient.send(request("GET", "v2/time_entries/9")));
        ASSERT_FALSE(outcome.timedOut);
        ASSERT_TRUE(outcome.errorAs<TransportError>()) << "half a compressed body is no answer; got "
                                                       << (outcome.value ? outcome.value->data.size() : -1) << " bytes";
    }
}

// Bytes arrive every 25 ms, so no gap comes near the transport's 500 ms stall limit. The 200 bytes
// would take 5 s, past the request's 1 s deadline, so the call must fail as timed out between 900
// and 3000 ms.
TEST_F(NetworkTransportTest, AnAnswerThatKeepsTricklingFailsAtTheRequestsDeadline)
{
    // Never still for long enough to stall, but never done either.
    NetworkTransport patient(500ms);
    FakeFault trickle;
    trickle.status = 200;
    trickle.body = QByteArray(200, ' ');
    trickle.delivery.bytePace = 25ms;
    service.failNext(me, trickle);
    HTTPRequest hurried = request("GET", "v2/users/me");
    hurried.timeout = 1s;
    QElapsedTimer clock;
    clock.start();
    const auto outcome = await(patient.send(hurried));
    const auto failure = outcome.errorAs<TransportError>();
    ASSERT_TRUE(failure) << "answered after " << clock.elapsed() << " ms";
    EXPECT_TRUE(failure->timedOut());
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 3000);
}

// Each write meets a connection closed before any answer; it must fail and reach its route exactly
// once.
TEST_F(NetworkTransportTest, AWriteGoesOutOnceWhenTheConnectionClosesBeforeTheAnswer)
{
    // Entry 9 exists so the PATCH, stop and DELETE paths name a real entry.
    service.withState([](FakeState& state) { state.entries = { stoppedEntry(9, "2025-03-04") }; });
    struct Case {
        QByteArray method;
        QString path;
        std::optional<QByteArray> body;
        QString route;
    };
    const Case writes[] = {
        { "POST", "v2/time_entries", R"({"project_id":401,"task_id":301,"spent_date":"2025-03-04"})",
            "POST /v2/time_entries" },
        { "PATCH", "v2/time_entries/9", R"({"notes":"Logo"})", "PATCH /v2/time_entries/{id}" },
        { "PATCH", "v2/time_entries/9/stop", std::nullopt, "PATCH /v2/time_entries/{id}/stop" },
        { "DELETE", "v2/time_entries/9", std::nullopt, "DELETE /v2/time_entries/{id}" },
    };
    FakeFault lost;
    lost.status = 200; // the route is not run: only the sendings count here
    lost.delivery.cut = FakeDelivery::Cut::BeforeAnswer;
    for (const Case& write : writes) {
        service.failNext(write.route, lost);
        const auto outcome = send(request(write.method, write.path, write.body));
        EXPECT_TRUE(outcome.errorAs<TransportError>()) << write.route.toStdString();
        EXPECT_EQ(service.requests(write.route).size(), 1) << write.route.toStdString();
        // Clearing the log keeps each case's count to its own write.
        service.clearRequests();
    }
}

// With a 1000-byte limit, a body of exactly 1000 bytes is kept, while 1001 is dropped with
// bodyTooLarge set. Status and headers survive either way, for a 503 as for a 200.
TEST_F(NetworkTransportTest, ABodyOverTheLimitIsDroppedUnreadAndTheStatusKept)
{
    constexpr qint64 limit = 1000;
    struct Case {
        int status;
        QByteArray body;
        bool tooLarge;
    };
    const Case cases[] = {
        { 200, QByteArray(limit, ' '), false },
        { 200, QByteArray(limit + 1, ' '), true },
        { 503, QByteArray(limit + 1, ' '), true },
    };
    for (const Case& c : cases) {
        service.failNext(me, { c.status, { { "X-Request-ID", "Abc-1" } }, c.body, 0ms, {} });
        HTTPRequest bounded = request("GET", "v2/users/me");
        bounded.maxAnswerBytes = limit;
        const HTTPResponse response = answer(bounded);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.bodyTooLarge, c.tooLarge) << c.body.size();
        EXPECT_EQ(response.data, c.tooLarge ? QByteArray() : c.body);
        EXPECT_EQ(response.header("x-request-id"), u"Abc-1");
    }
}

// 300LL << 20 is 300 MiB of filler. The transport must give up reading, sending less than 64 MiB
// in under 5 s, and report bodyTooLarge with empty data.
TEST_F(NetworkTransportTest, AHugeAnswerIsNotReadWhole)
{
    FakeFault huge;
    huge.status = 200;
    huge.delivery.fillerBytes = 300LL << 20;
    service.failNext(me, huge);
    QElapsedTimer clock;
    clock.start();
    const HTTPResponse response = answer(request("GET", "v2/users/me"));
    EXPECT_TRUE(response.bodyTooLarge);
    EXPECT_TRUE(response.data.isEmpty());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LT(service.fillerSent(), 64LL << 20)
        << "the transport stopped reading " << service.fillerSent() << " in " << clock.elapsed();
}

// A 300 KiB body under a 32 MiB limit must end with capacity below 600 KiB, so the buffer grows
// with the bytes read instead of being sized to the limit.
TEST_F(NetworkTransportTest, ABodyHoldsTheMemoryOfItsBytesNotOfItsLimit)
{
    // A list's answer may be as large as tens of megabytes; one of a few hundred kilobytes must
    // not take that much memory while it is read.
    const QByteArray body(300 * 1024, 'x');
    service.failNext(me, { 200, {}, body, 0ms, {} });
    HTTPRequest bulk = request("GET", "v2/users/me");
    bulk.maxAnswerBytes = 32LL << 20;
    const HTTPResponse response = answer(bulk);
    ASSERT_EQ(response.data, body);
    EXPECT_LT(response.data.capacity(), 2 * body.size());
}

// A body with no length, ended only by the connection's close, is returned with endedByClose set,
// even when it stops at half of whole. A body with a length returns it unset.
TEST_F(NetworkTransportTest, ABodyOnlyTheConnectionsCloseEndsIsMarkedSo)
{
    // Nothing tells such a body cut short from a whole one: the reader judges it by what it holds.
    const QByteArray whole = R"({"id":9,"spent_date":"2025-03-04","hours":1.0,"notes":"Logo","is_running":false})";
    const struct {
        bool closeDelimited;
        bool cut;
        qsizetype size;
    } cases[] = {
        { false, false, whole.size() },
        { true, false, whole.size() },
        // Last, and delivered so to every attempt: Qt sends a GET again by itself when the
        // connection closes on it before it has read the answer, which a loaded machine sees.
        { true, true, whole.size() / 2 },
    };
    for (const auto& c : cases) {
        // Each case on a transport of its own, so no earlier connection is reused.
        NetworkTransport fresh;
        FakeFault fault;
        fault.status = 200;
        fault.body = whole;
        fault.delivery.closeDelimited = c.closeDelimited;
        fault.delivery.cut = c.cut ? FakeDelivery::Cut::MidBody : FakeDelivery::Cut::None;
        // Three cut deliveries when cutting, so any GET that Qt resends by itself meets the same
        // half body.
        service.failNext(QStringLiteral("GET /v2/time_entries/{id}"), fault, c.cut ? 3 : 1);
        const auto outcome = await(fresh.send(request("GET", "v2/time_entries/9")));
        ASSERT_TRUE(outcome.succeeded()) << c.closeDelimited << c.cut;
        EXPECT_EQ(outcome.value->data, whole.left(c.size)) << c.closeDelimited << c.cut;
        EXPECT_EQ(outcome.value->endedByClose, c.closeDelimited) << c.cut;
    }
}
