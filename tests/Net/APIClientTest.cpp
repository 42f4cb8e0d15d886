/*
 * Tests APIClient against a FakeTransport that records every request and answers from a queue or a
 * responder function, with a TestClock and an in-memory token store feeding an AuthSession. Each
 * test awaits an API call, then checks the outcome (value, or APIError kind, status, message and
 * isAnswerLost) and the recorded requests: methods, URLs with their query items, headers and
 * bodies. Covered are URL joining with the base path, pagination that follows next_page with
 * guards against repeats and endless lists, one token refresh and resend after a 401, error
 * classification, decoding away from the event loop, and reading the service's clock from Date
 * headers. connect() rebuilds session and client, so a test can swap the base URL, the store or
 * the transport.
 */
#include "Net/APIClient.h"
#include "Net/APIError.h"
#include "Net/EncodingError.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/TransportError.h"
#include "support/AwaitTask.h"
#include "support/FakeTransport.h"
#include "support/TestClock.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::FakeTransport;
using Headers = QList<QPair<QByteArray, QByteArray>>;

const char* const userJson = R"({"id":42,"first_name":"Ada","last_name":"Lovelace","email":"ada@example.com"})";

// Every field but the id is fixed, so expected lists can be written as entry(1), entry(2) and
// compared with what the client decoded.
TimeEntryDTO entry(qint64 id)
{
    TimeEntryDTO out;
    out.id = id;
    out.spentDate = QStringLiteral("2025-03-04");
    out.client = { 101, QStringLiteral("Acme") };
    out.project = { 401, QStringLiteral("Web") };
    out.task = { 301, QStringLiteral("Design") };
    out.hours = 1.5;
    return out;
}

// Builds a list endpoint's page: the entries' JSON joined by commas and next_page as a number or
// null; entriesPage({ 1, 2 }, 2) gives two entries and next_page 2.
HTTPResponse entriesPage(const QList<qint64>& ids, std::optional<qint64> nextPage)
{
    QByteArrayList items;
    for (const qint64 id : ids)
        items.append(entry(id).toJson());
    return FakeTransport::json(200,
        R"({"time_entries":[)" + items.join(',') + R"(],"next_page":)"
            + (nextPage ? QByteArray::number(*nextPage) : QByteArray("null")) + '}');
}

// A successful token endpoint answer carrying the given access token and a new refresh token.
HTTPResponse tokenAnswer(const char* access)
{
    return FakeTransport::json(200, QByteArray(R"({"access_token":")") + access + R"(","refresh_token":"rt-2"})");
}

// The error every path that loses the sign-in must end in: Auth kind with status 401.
const APIError signInEnded(APIError::Kind::Auth, 401, QStringLiteral("Your Quillmoor sign-in ended. Sign in again."));

bool isTokenRequest(const HTTPRequest& request)
{
    return request.url.path() == u"/oauth/token";
}

// The store starts with credentials valid for an hour on the test clock, so calls need no refresh
// until a test moves the clock past that.
class APIClientTest : public ::testing::Test {
protected:
    test::TestClock clock;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<InMemoryTokenStore> store
        = std::make_shared<InMemoryTokenStore>(Credentials { QStringLiteral("tok-1"), QStringLiteral("rt-1"),
            clock.now().addSecs(3600), { QStringLiteral("quillmoor:read") }, QStringLiteral("c-1") });
    std::unique_ptr<AuthSession> session;
    std::unique_ptr<APIClient> api;

    void SetUp() override { connect(QStringLiteral("https://q.test")); }

    void connect(const QString& base)
    {
        // Only the issuer changes; it also serves as the API base URL handed to APIClient.
        OAuthConfig config = OAuthConfig::production();
        config.issuer = QUrl(base);
        // Both objects are built from the current store and transport members, so a test that
        // replaces either must call connect again before using api.
        session = std::make_unique<AuthSession>(store, OAuthClient { config, transport }, clock.clock());
        api = std::make_unique<APIClient>(config.issuer, session.get(), transport, clock.clock());
    }

    QList<QUrl> urls() const
    {
        QList<QUrl> out;
        for (const HTTPRequest& request : transport->requests())
            out.append(request.url);
        return out;
    }

    // Empty when the request index is out of range or the request carried no Authorization header.
    QByteArray bearer(qsizetype request) const
    {
        return transport->requests().value(request).header("Authorization").value_or(QByteArray());
    }
};

TEST_F(APIClientTest, ReadsTheUserWithTheClientsHeadersAndNoQuery)
{
    transport->enqueue(FakeTransport::json(200, userJson));
    const auto outcome = await(api->me());
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.value->id, 42);
    EXPECT_EQ(outcome.value->firstName, u"Ada");

    const HTTPRequest request = transport->requests().value(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, QUrl(QStringLiteral("https://q.test/v2/users/me")));
    EXPECT_EQ(request.headers,
        (Headers { { "Authorization", "Bearer tok-1" }, { "Accept", "application/json" },
            { "User-Agent", "Quillmoor for Mac/1.0" } }));
    // A read sends no body, and the default timeout is 60 s.
    EXPECT_EQ(request.body, std::nullopt);
    EXPECT_EQ(request.timeout, 60s);
}

// The API path is appended after the base's own path, whether or not the base ends with a slash,
// and never replaces it.
TEST_F(APIClientTest, PathsAreAppendedToTheBaseURL)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://q.test", "https://q.test/v2/company" },
        { "https://q.test/", "https://q.test/v2/company" },
        { "https://q.test/api", "https://q.test/api/v2/company" },
        { "https://q.test/api/", "https://q.test/api/v2/company" },
        { "http://127.0.0.1:8765/base/api", "http://127.0.0.1:8765/base/api/v2/company" },
    };
    for (const auto& [base, url] : cases) {
        connect(QString::fromLatin1(base));
        // Cleared so urls() holds only this case's single request.
        transport->clearRequests();
        transport->enqueue(FakeTransport::json(200, R"({"name":"Analytical Engines"})"));
        EXPECT_TRUE(await(api->company()).succeeded());
        EXPECT_EQ(urls(), QList<QUrl> { QUrl(QString::fromLatin1(url)) }) << base;
    }
}

// The client follows each answer's next_page rather than counting: page 2 points to 7, so pages 1,
// 2 and 7 are fetched and the null on the third ends the list. Query items are expected in
// alphabetical order with per_page 2000.
TEST_F(APIClientTest, ListsSendSortedQueriesAndFollowTheServersNextPage)
{
    transport->enqueue(entriesPage({ 1, 2 }, 2));
    transport->enqueue(entriesPage({ 3 }, 7));
    transport->enqueue(entriesPage({}, std::nullopt));
    const auto listed = await(api->timeEntries(42, QStringLiteral("2025-03-01"), QStringLiteral("2025-03-16")));
    ASSERT_TRUE(listed.succeeded());
    EXPECT_EQ(*listed.value, (QList<TimeEntryDTO> { entry(1), entry(2), entry(3) }));
    const auto query = [](const char* page) {
        return QUrl(QStringLiteral(
            "https://q.test/v2/time_entries?from=2025-03-01&page=%1&per_page=2000&to=2025-03-16&user_id=42")
                        .arg(QString::fromLatin1(page)));
    };
    EXPECT_EQ(urls(), (QList<QUrl> { query("1"), query("2"), query("7") }));

    transport->clearRequests();
    transport->enqueue(entriesPage({ 5 }, std::nullopt));
    // The other list calls also start at page 1 and stop at a null next_page.
    EXPECT_EQ(await(api->runningEntries(42)).value, QList<TimeEntryDTO> { entry(5) });
    transport->enqueue(FakeTransport::json(200, R"({"project_assignments":[],"next_page":null})"));
    EXPECT_EQ(await(api->projectAssignments()).value, QList<ProjectAssignmentDTO>());
    EXPECT_EQ(urls(),
        (QList<QUrl> {
            QUrl(QStringLiteral("https://q.test/v2/time_entries?is_running=true&page=1&per_page=2000&user_id=42")),
            QUrl(QStringLiteral("https://q.test/v2/users/me/project_assignments?page=1&per_page=2000")),
        }));
}

TEST_F(APIClientTest, ALongListIsReadAwayFromTheEventLoop)
{
    // A thousand entries take the GUI thread milliseconds to read: keys and clicks must not wait.
    QList<qint64> ids;
    for (qint64 id = 1; id <= 1000; ++id)
        ids.append(id);
    HTTPResponse broken = entriesPage(ids, std::nullopt);
    // Turning one id into a string makes that single entry undecodable.
    broken.data.replace(R"("id":500,)", R"("id":"500",)");
    const struct {
        const char* name;
        HTTPResponse answer;
        bool readable;
    } cases[] = {
        { "a whole list", entriesPage(ids, std::nullopt), true },
        { "one bad entry fails it all", broken, false },
    };
    // The pool's one thread is held until the event loop turns: a list read there cannot be ready
    // before it, however fast the reading, while one read in the answer's own turn would be.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The pool is cut to one thread, and each case parks that thread on loopTurned, so decoding
    // sent to the pool cannot finish before the queued lambda runs and frees it.
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore loopTurned;
    const auto restore = qScopeGuard([&] {
        loopTurned.release(int(std::size(cases))); // whatever turns went missing in a failure
        pool.waitForDone();
        pool.setMaxThreadCount(threads);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QCoro::Task<QList<TimeEntryDTO>>> listing;
        std::optional<bool> readWhenLoopTurned;
        // The parked task holds the only pool thread until the queued lambda releases the
        // semaphore.
        pool.start([&] { loopTurned.acquire(); });
        // The moment the answer comes, the next turn of the event loop is booked.
        transport->setResponder([&](const HTTPRequest&) -> FakeTransport::Outcome {
            // Queued from the responder, so it runs on the first event loop turn after the answer
            // is handed over and records whether the list was already done then.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    readWhenLoopTurned = listing->isReady();
                    loopTurned.release();
                },
                Qt::QueuedConnection);
            return c.answer;
        });
        listing = api->timeEntries(42, QStringLiteral("2025-03-01"), QStringLiteral("2025-03-16"));
        ASSERT_TRUE(test::waitUntil([&] { return listing->isReady(); }));
        // false proves the list was not ready on that turn; an unset optional would fail too,
        // showing the lambda never ran.
        EXPECT_EQ(readWhenLoopTurned, false);

        const auto listed = await(std::move(*listing));
        if (c.readable) {
            ASSERT_TRUE(listed.succeeded());
            ASSERT_EQ(listed.value->size(), 1000);
            EXPECT_EQ(listed.value->constFirst(), entry(1));
            EXPECT_EQ(listed.value->constLast(), entry(1000));
        } else {
            // One bad entry fails the whole list as Decoding, never a shorter list.
            ASSERT_TRUE(listed.errorAs<APIError>());
            EXPECT_EQ(listed.errorAs<APIError>()->kind(), APIError::Kind::Decoding);
        }
    }
}

TEST_F(APIClientTest, AnItemThatOpensTheNextPageAgainIsReadOnce)
{
    // An entry made between the reads shifts the pages: the last of page 1 opens page 2.
    transport->enqueue(entriesPage({ 9, 8, 7 }, 2));
    // Entry 7 ends page 1 and opens page 2 but is listed once, in the order first seen.
    transport->enqueue(entriesPage({ 7, 6 }, std::nullopt));
    EXPECT_EQ(await(api->timeEntries(42, QStringLiteral("2025-03-01"), QStringLiteral("2025-03-16"))).value,
        (QList<TimeEntryDTO> { entry(9), entry(8), entry(7), entry(6) }));
    const QByteArray assignment
        = R"({"id":1,"is_active":true,"project":{"id":401,"name":"Web"},"client":{"id":101,"name":"Acme"},"task_assignments":[]})";
    transport->enqueue(FakeTransport::json(200, R"({"project_assignments":[)" + assignment + R"(],"next_page":2})"));
    transport->enqueue(FakeTransport::json(200, R"({"project_assignments":[)" + assignment + R"(],"next_page":null})"));
    // The same assignment on both pages also yields a single item.
    EXPECT_EQ(await(api->projectAssignments()).value.value_or(QList<ProjectAssignmentDTO>()).size(), 1);
}

// Three servers: one counting up for ever is stopped after APIClient::maxPages requests; one whose
// next page is always 3 reads pages 1 and 3 and stops when page 3 names itself (2 requests); one
// pointing back to page 1 stops after the first request. Each ends in the same Server error.
TEST_F(APIClientTest, AListThatNeverEndsFailsInsteadOfLooping)
{
    // Each page names the next one for ever, or names a page already read.
    const std::pair<std::function<std::optional<qint64>(qint64)>, qsizetype> servers[] = {
        { [](qint64 page) { return page + 1; }, APIClient::maxPages },
        { [](qint64) { return qint64(3); }, 2 },
        { [](qint64) { return qint64(1); }, 1 },
    };
    for (const auto& [next, requests] : servers) {
        // A fresh transport per server keeps request counts from adding up, and connect must
        // follow because api holds the transport.
        transport = std::make_shared<FakeTransport>();
        connect(QStringLiteral("https://q.test"));
        transport->setResponder([next = next](const HTTPRequest& request) -> FakeTransport::Outcome {
            const qint64 page = QUrlQuery(request.url).queryItemValue(QStringLiteral("page")).toLongLong();
            return entriesPage({ page }, next(page));
        });
        const auto outcome = await(api->runningEntries(1));
        ASSERT_TRUE(outcome.errorAs<APIError>());
        EXPECT_EQ(outcome.errorAs<APIError>()->kind(), APIError::Kind::Server);
        EXPECT_EQ(outcome.errorAs<APIError>()->message(), u"Quillmoor kept sending more pages. Try again later.");
        EXPECT_EQ(transport->requests().size(), requests);
    }
}

// A 401 triggers one request to the token endpoint, then the same call again with the new token,
// which the store now keeps.
TEST_F(APIClientTest, ARefusedTokenIsReplacedAndTheRequestSentOnceMore)
{
    transport->enqueue(FakeTransport::json(401, R"({"error":"invalid_token"})"));
    transport->enqueue(tokenAnswer("tok-2"));
    transport->enqueue(FakeTransport::json(200, userJson));
    EXPECT_EQ(await(api->me()).value.value_or(UserDTO()).id, 42);

    ASSERT_EQ(transport->requests().size(), 3);
    EXPECT_EQ(bearer(0), "Bearer tok-1");
    EXPECT_TRUE(isTokenRequest(transport->requests()[1]));
    EXPECT_EQ(bearer(2), "Bearer tok-2");
    EXPECT_EQ(store->stored()->accessToken, u"tok-2");
}

TEST_F(APIClientTest, ASecondRefusalEndsTheSignIn)
{
    transport->enqueue(FakeTransport::json(401, "{}"));
    transport->enqueue(tokenAnswer("tok-2"));
    transport->enqueue(FakeTransport::json(401, "{}"));
    EXPECT_EQ(await(api->stopTimeEntry(9)).errorAs<APIError>(), signInEnded);
    // Three requests: no second refresh after the resent call is refused again.
    EXPECT_EQ(transport->requests().size(), 3);
    const auto current = await(session->current());
    ASSERT_TRUE(current.succeeded());
    EXPECT_EQ(*current.value, std::nullopt);
    EXPECT_EQ(store->stored(), std::nullopt);
    // The refresh token was not revoked: ending does not tell the server.
    EXPECT_EQ(transport->requests().size(), 3);
}

// After a 401 on page 2, only page 2 is resent with the new token; page 1 is not fetched again,
// and both pages' entries are returned.
TEST_F(APIClientTest, ARefusalOnALaterPageRepeatsThatPageOnly)
{
    transport->enqueue(entriesPage({ 1 }, 2));
    transport->enqueue(FakeTransport::json(401, "{}"));
    transport->enqueue(tokenAnswer("tok-2"));
    transport->enqueue(entriesPage({ 2 }, std::nullopt));
    EXPECT_EQ(await(api->runningEntries(1)).value, (QList<TimeEntryDTO> { entry(1), entry(2) }));
    const QList<HTTPRequest> requests = transport->requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(QUrlQuery(requests[1].url).queryItemValue(QStringLiteral("page")), u"2");
    EXPECT_EQ(requests[3].url, requests[1].url);
    EXPECT_EQ(bearer(3), "Bearer tok-2");

    // A second refusal there fails the whole list.
    transport->clearRequests();
    transport->enqueue(entriesPage({ 1 }, 2));
    transport->enqueue(FakeTransport::json(401, "{}"));
    transport->enqueue(tokenAnswer("tok-3"));
    transport->enqueue(FakeTransport::json(401, "{}"));
    // A second 401 on the later page discards page 1's entries and ends the sign-in.
    EXPECT_EQ(await(api->runningEntries(1)).errorAs<APIError>(), signInEnded);
}

// Only a 401 leads to a refresh and resend; each of these costs exactly one request. A 403 is
// ReadOnly when the body's error is insufficient_scope and Forbidden otherwise.
TEST_F(APIClientTest, OtherRefusalsAreNotResent)
{
    const std::tuple<qint64, QByteArray, APIError::Kind> cases[] = {
        { 403, R"({"error":"insufficient_scope"})", APIError::Kind::ReadOnly },
        { 403, R"({"message":"Locked."})", APIError::Kind::Forbidden },
        { 404, "", APIError::Kind::NotFound },
        { 422, R"({"message":"Bad hours."})", APIError::Kind::Invalid },
        { 429, "", APIError::Kind::RateLimited },
        { 503, "", APIError::Kind::Server },
    };
    for (const auto& [status, body, kind] : cases) {
        transport->clearRequests();
        transport->enqueue(FakeTransport::json(status, body));
        const auto outcome = await(api->restartTimeEntry(9));
        ASSERT_TRUE(outcome.errorAs<APIError>()) << status;
        EXPECT_EQ(outcome.errorAs<APIError>()->kind(), kind) << status;
        EXPECT_EQ(transport->requests().size(), 1) << status;
    }
}

TEST_F(APIClientTest, WritesSendTheirMethodsPathsAndBodies)
{
    // Answers by path: client creation gets a client, every other call an entry, with 201 for a
    // POST and 200 otherwise.
    transport->setResponder([](const HTTPRequest& request) -> FakeTransport::Outcome {
        if (request.url.path() == u"/v2/clients")
            return FakeTransport::json(201, R"({"id":7,"name":"Initech"})");
        return FakeTransport::json(request.method == "POST" ? 201 : 200, entry(9).toJson());
    });
    NewTimeEntryBody created;
    created.projectId = 401;
    created.taskId = 301;
    created.spentDate = QStringLiteral("2025-03-04");
    TimeEntryPatchBody patch;
    patch.notes = QStringLiteral("logo");

    EXPECT_EQ(await(api->timeEntry(9)).value, entry(9));
    EXPECT_EQ(await(api->createTimeEntry(created)).value, entry(9));
    EXPECT_EQ(await(api->updateTimeEntry(9, patch)).value, entry(9));
    EXPECT_EQ(await(api->restartTimeEntry(9)).value, entry(9));
    EXPECT_EQ(await(api->stopTimeEntry(9)).value, entry(9));
    EXPECT_TRUE(await(api->deleteTimeEntry(9)).succeeded());
    const auto client = await(api->createClient(QStringLiteral("Initech")));
    EXPECT_EQ(client.value, (ClientDTO { 7, QStringLiteral("Initech") }));

    struct Sent {
        QByteArray method;
        const char* path;
        std::optional<QByteArray> body;
    };
    const Sent expected[] = {
        { "GET", "/v2/time_entries/9", std::nullopt },
        { "POST", "/v2/time_entries", created.toJson() },
        { "PATCH", "/v2/time_entries/9", QByteArray(R"({"notes":"logo"})") },
        { "PATCH", "/v2/time_entries/9/restart", std::nullopt },
        { "PATCH", "/v2/time_entries/9/stop", std::nullopt },
        { "DELETE", "/v2/time_entries/9", std::nullopt },
        { "POST", "/v2/clients", QByteArray(R"({"name":"Initech"})") },
    };
    const QList<HTTPRequest> requests = transport->requests();
    // Requests are compared in the order the calls above were made.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const HTTPRequest& request = requests[i];
        EXPECT_EQ(request.method, expected[i].method) << i;
        EXPECT_EQ(request.url.path(), QString::fromLatin1(expected[i].path)) << i;
        // Ids travel in the path; no write carries a query.
        EXPECT_FALSE(request.url.hasQuery()) << i;
        EXPECT_EQ(request.body, expected[i].body) << i;
        // Content-Type is set exactly when a body is sent.
        EXPECT_EQ(request.header("Content-Type"),
            expected[i].body ? std::optional<QByteArray>("application/json") : std::nullopt)
            << i;
    }
}

TEST_F(APIClientTest, AnswersThatCannotBeReadFailAsDecoding)
{
    // An empty body, an object lacking required fields and an array where an object belongs each
    // fail as Decoding, keeping the answer's status.
    transport->enqueue(FakeTransport::json(200, ""));
    transport->enqueue(FakeTransport::json(200, R"({"id":9})"));
    transport->enqueue(FakeTransport::json(201, "[]"));
    for (int i = 0; i < 3; ++i) {
        const auto outcome = await(api->restartTimeEntry(9));
        ASSERT_TRUE(outcome.errorAs<APIError>());
        EXPECT_EQ(outcome.errorAs<APIError>()->kind(), APIError::Kind::Decoding);
        EXPECT_EQ(outcome.errorAs<APIError>()->status(), i == 2 ? 201 : 200);
        EXPECT_EQ(outcome.errorAs<APIError>()->message(),
            u"Quillmoor sent an answer this app doesn't understand. Update Quillmoor.");
    }
    // A deletion reads no body.
    transport->enqueue(FakeTransport::json(204, ""));
    transport->enqueue(FakeTransport::json(200, "<html>"));
    // A deletion succeeds on both an empty 204 and a 200 with a non-JSON body.
    EXPECT_TRUE(await(api->deleteTimeEntry(9)).succeeded());
    EXPECT_TRUE(await(api->deleteTimeEntry(9)).succeeded());
}

// A body that only the connection's close ended may have been cut short on the way: when it does
// not decode, no answer came, and a write may have been carried out all the same.
TEST_F(APIClientTest, ABodyEndedByTheCloseThatCannotBeReadIsNoAnswer)
{
    // Half a body ended by the close, or an empty one, is Network and marked lost; a whole body
    // ended by the close decodes; half a body ended normally is a Decoding error and not lost.
    const QByteArray whole = entry(9).toJson();
    const struct {
        QByteArray body;
        bool endedByClose;
        std::optional<APIError::Kind> failure;
    } cases[] = {
        { whole.left(whole.size() / 2), true, APIError::Kind::Network },
        { QByteArray(), true, APIError::Kind::Network },
        { whole, true, std::nullopt },
        { whole.left(whole.size() / 2), false, APIError::Kind::Decoding },
    };
    for (const auto& c : cases) {
        HTTPResponse answer = FakeTransport::json(200, c.body);
        answer.endedByClose = c.endedByClose;
        transport->enqueue(answer);
        const auto outcome = await(api->stopTimeEntry(9));
        const std::optional<APIError> error = outcome.errorAs<APIError>();
        EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, c.failure) << c.body.size() << c.endedByClose;
        // isAnswerLost holds only for the Network cases.
        EXPECT_EQ(error && error->isAnswerLost(), c.failure == APIError::Kind::Network);
    }
}

// A gateway in front of the service answers 502 or 504 when the service's own answer did not reach
// it: a write may have been carried out, a read changed nothing. Other 5xx come from the service.
TEST_F(APIClientTest, AGatewaysAnswerToAWriteLeavesItsFateOpen)
{
    // All four statuses are Server errors with their status kept; only 502 and 504 on a write
    // leave the outcome lost, and a read is never marked lost.
    for (const qint64 status : { 500, 502, 503, 504 }) {
        transport->enqueue(FakeTransport::json(status, "<html>Bad Gateway</html>"));
        const APIError write = *await(api->stopTimeEntry(9)).errorAs<APIError>();
        transport->enqueue(FakeTransport::json(status, "<html>Bad Gateway</html>"));
        const APIError read = *await(api->timeEntry(9)).errorAs<APIError>();
        EXPECT_EQ(write.kind(), APIError::Kind::Server) << status;
        EXPECT_EQ(write.status(), status);
        EXPECT_EQ(write.isAnswerLost(), status == 502 || status == 504) << status;
        EXPECT_FALSE(read.isAnswerLost()) << status;
    }
}

// Every answer's date measures how far the service's clock runs from ours; one without a date, or
// with one in another form, leaves the last measure.
TEST_F(APIClientTest, TheServicesClockIsMeasuredFromTheDateOfItsAnswers)
{
    // No offset is known before the first answer.
    EXPECT_EQ(api->serviceClockOffsetMs(), std::nullopt);
    const QDateTime behind = clock.now().addSecs(-90);
    const struct {
        QString date;
        std::optional<qint64> offsetMs;
    } cases[] = {
        { QLocale::c().toString(behind, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")), -90'000 },
        { QString(), -90'000 },
        { QStringLiteral("Sunday, 06-Nov-94 08:49:37 GMT"), -90'000 },
        { QStringLiteral("Thu, 31 Feb 2025 08:49:37 GMT"), -90'000 },
        { QLocale::c().toString(clock.now().addSecs(30), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")), 30'000 },
    };
    for (const auto& c : cases) {
        QMap<QString, QString> headers;
        if (!c.date.isEmpty())
            headers.insert(QStringLiteral("date"), c.date);
        transport->enqueue(FakeTransport::json(200, R"({"name":"Analytical Engines"})", headers));
        ASSERT_TRUE(await(api->company()).succeeded());
        EXPECT_EQ(api->serviceClockOffsetMs(), c.offsetMs) << c.date.toStdString();
    }
}

// The service writes a timer's start and an entry's creation in its own time: they come back in
// ours, moved by the offset the same answer's date shows. Within what whole-second dates can tell,
// the clocks agree and nothing moves.
TEST_F(APIClientTest, AnEntrysInstantsAreReadInOurTime)
{
    const QDateTime started = clock.now().addSecs(-600);
    TimeEntryDTO running = entry(9);
    running.isRunning = true;
    running.timerStartedAt = started;
    running.createdAt = started;
    const auto dated = [&](qint64 status, const QByteArray& body, qint64 aheadSeconds) {
        return FakeTransport::json(status, body,
            { { QStringLiteral("date"),
                QLocale::c().toString(
                    clock.now().addSecs(aheadSeconds), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")) } });
    };
    for (const qint64 ahead : { -90, 90, 1, 0 }) {
        // An offset below ServiceClock::untoldMs moves nothing; otherwise the instant is shifted
        // by -ahead, so with ahead = -90 the service, 90 s behind, wrote a start that comes back
        // 90 s later in our time.
        const qint64 moved = std::abs(ahead) * 1000 < ServiceClock::untoldMs ? 0 : ahead;
        transport->enqueue(dated(200, running.toJson(), ahead));
        const auto read = await(api->timeEntry(9));
        ASSERT_TRUE(read.succeeded());
        EXPECT_EQ(read.value->timerStartedAt, started.addSecs(-moved)) << ahead;
        EXPECT_EQ(read.value->createdAt, started.addSecs(-moved)) << ahead;

        // A list is moved by its own answer's date as well.
        transport->enqueue(dated(200, R"({"time_entries":[)" + running.toJson() + R"(],"next_page":null})", ahead));
        const auto listed = await(api->timeEntries(42, QStringLiteral("2025-03-04"), QStringLiteral("2025-03-04")));
        ASSERT_TRUE(listed.succeeded());
        ASSERT_EQ(listed.value->size(), 1);
        EXPECT_EQ(listed.value->first().createdAt, started.addSecs(-moved)) << ahead;
    }
}

TEST_F(APIClientTest, WithoutTheNetworkEveryCallIsOffline)
{
    transport->setResponder([](const HTTPRequest&) -> FakeTransport::Outcome {
        return std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no host")));
    });
    const auto outcome = await(api->me());
    EXPECT_EQ(outcome.errorAs<APIError>(), APIError::offline());
    EXPECT_EQ(
        outcome.errorAs<APIError>()->message(), u"You're offline. Quillmoor will catch up when the network is back.");

    // The same when the token cannot be refreshed for want of the network; the sign-in stays.
    clock.advance(2h);
    EXPECT_EQ(await(api->company()).errorAs<APIError>(), APIError::offline());
    EXPECT_TRUE(store->stored());
    EXPECT_TRUE(isTokenRequest(transport->requests().last()));

    // A connection that failed after the request went out may have carried it: the same failure
    // for the user, but the server may have acted on it.
    clock.advance(-2h);
    // A closed connection or a timeout marks the write lost; a refused connection or an unknown
    // host means the request never left.
    for (const auto& [code, lost] :
        { std::pair { QNetworkReply::RemoteHostClosedError, true }, std::pair { QNetworkReply::TimeoutError, true },
            std::pair { QNetworkReply::ConnectionRefusedError, false },
            std::pair { QNetworkReply::HostNotFoundError, false } }) {
        transport->setResponder([code = code](const HTTPRequest&) -> FakeTransport::Outcome {
            return std::make_exception_ptr(TransportError(code, QStringLiteral("failed")));
        });
        const auto failed = await(api->stopTimeEntry(9)).errorAs<APIError>();
        ASSERT_TRUE(failed) << code;
        EXPECT_EQ(failed->kind(), APIError::Kind::Network) << code;
        EXPECT_EQ(failed->message(), APIError::offline().message()) << code;
        EXPECT_EQ(failed->isAnswerLost(), lost) << code;
    }

    // A transport that got something other than HTTP says so.
    transport->setResponder(
        [](const HTTPRequest&) -> FakeTransport::Outcome { return std::make_exception_ptr(APIError::noAnswer()); });
    // An APIError thrown by the transport reaches the caller unchanged.
    EXPECT_EQ(await(api->me()).errorAs<APIError>(), APIError::noAnswer());
}

TEST_F(APIClientTest, WithoutASignInNothingIsSent)
{
    // With an empty store the calls fail without sending: the transport is never cleared, so the
    // single request counted below proves these two sent nothing.
    store = std::make_shared<InMemoryTokenStore>();
    connect(QStringLiteral("https://q.test"));
    EXPECT_EQ(await(api->me()).errorAs<APIError>(), signInEnded);
    EXPECT_EQ(await(api->runningEntries(1)).errorAs<APIError>(), signInEnded);

    // A refresh the server refuses ends up the same way.
    store = std::make_shared<InMemoryTokenStore>(
        Credentials { QStringLiteral("tok-1"), QStringLiteral("rt-1"), clock.now(), {}, QStringLiteral("c-1") });
    connect(QStringLiteral("https://q.test"));
    transport->enqueue(FakeTransport::json(400, R"({"error":"invalid_grant"})"));
    EXPECT_EQ(await(api->me()).errorAs<APIError>(), signInEnded);
    EXPECT_EQ(transport->requests().size(), 1);
    EXPECT_TRUE(isTokenRequest(transport->requests()[0]));
}

// NaN and infinity cannot be written as JSON numbers: encoding fails with EncodingError, and the
// empty request list shows the transport was never reached.
TEST_F(APIClientTest, ABodyThatCannotBeWrittenFailsBeforeAnythingIsSent)
{
    NewTimeEntryBody body;
    body.hours = std::nan("");
    EXPECT_TRUE(await(api->createTimeEntry(body)).errorAs<EncodingError>());
    TimeEntryPatchBody patch;
    patch.hours = INFINITY;
    EXPECT_TRUE(await(api->updateTimeEntry(1, patch)).errorAs<EncodingError>());
    EXPECT_TRUE(transport->requests().isEmpty());
}

} // namespace
} // namespace quillmoor
