/*
 * Tests OAuthClient's registration, code exchange, refresh and revocation against a FakeTransport
 * that records each HTTPRequest and replies with queued answers, queued exceptions or a responder.
 * Each test queues replies, awaits a call, and checks the request sent (URL under the issuer,
 * method, headers, JSON or form body, 60 s time-out) as well as the result: a client id or
 * Credentials, or the AuthError or OAuthServerError thrown, compared through failureOf. In these
 * cases 429 and 5xx answers, and most thrown failures, become AuthError::network. Other 4xx
 * answers and unaccepted 2xx statuses become OAuthServerError, and accepted answers with
 * unreadable bodies become the unexpected AuthError.
 */
#include "Net/OAuthClient.h"
#include "Core/JsonValue.h"
#include "Net/APIError.h"
#include "Net/AuthError.h"
#include "Net/OAuthServerError.h"
#include "Net/TransportError.h"
#include "support/AwaitTask.h"
#include "support/FakeTransport.h"

#include <gtest/gtest.h>

#include <variant>

namespace quillmoor {
namespace {

using test::await;
using test::FakeTransport;

// A fixed instant, so expiries computed as now plus expires_in can be compared exactly.
const QDateTime now(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);

// Production settings with only the issuer swapped, so every endpoint path lands under the test
// host.
OAuthConfig configAt(const char* issuer)
{
    OAuthConfig config = OAuthConfig::production();
    config.issuer = QUrl(QString::fromLatin1(issuer));
    return config;
}

// Credentials a refresh starts from: refresh token old-refresh, scope ["x"], client id c-1; an
// answer that leaves fields out keeps these.
Credentials previous()
{
    return { QStringLiteral("old-access"), QStringLiteral("old-refresh"), now, { QStringLiteral("x") },
        QStringLiteral("c-1") };
}

// Any failure of a call, as the value it threw.
using Failure = std::variant<std::monostate, AuthError, OAuthServerError>;

// Yields monostate when the outcome threw neither type, success included, so a case expecting {}
// asserts no sign-in failure.
template <typename T> Failure failureOf(const test::Outcome<T>& outcome)
{
    if (auto error = outcome.template errorAs<AuthError>())
        return *error;
    if (auto error = outcome.template errorAs<OAuthServerError>())
        return *error;
    return {};
}

// The failure for an accepted answer whose body can't be read as the expected fields.
const AuthError unexpected = AuthError::failed(QStringLiteral("Quillmoor sent an unexpected answer."));

class OAuthClientTest : public ::testing::Test {
protected:
    // Shared so the test can still read the recorded requests, and so a copy of the client, as in
    // the last test, uses the same transport.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    OAuthClient client { configAt("https://q.test"), transport };

    // value(0) gives a default request when none was sent, so the following checks fail instead of
    // reading out of range.
    HTTPRequest onlyRequest() const
    {
        EXPECT_EQ(transport->requests().size(), 1);
        return transport->requests().value(0);
    }
};

// formBody percent-encodes the UTF-8 bytes of each key and value, except A–Z, a–z, 0–9 and "-._~".
// Space becomes %20, not "+", é becomes %C3%A9, and 😀 becomes four escapes. Pairs keep their order
// (z before a), empty strings give "=", and no pairs give an empty body.
TEST(OAuthClientForm, EncodesEveryByteButTheUnreservedInTheGivenOrder)
{
    const std::pair<OAuthClient::FormPairs, QByteArray> cases[] = {
        { { { QStringLiteral("v"), QStringLiteral("a b+c/d:é") } }, "v=a%20b%2Bc%2Fd%3A%C3%A9" },
        { { { QStringLiteral("z"), QStringLiteral("1") }, { QStringLiteral("a"), QStringLiteral("2") } }, "z=1&a=2" },
        { { { QStringLiteral("keep"), QStringLiteral("AZaz09-._~") } }, "keep=AZaz09-._~" },
        { { { QStringLiteral("all"), QStringLiteral("!*'();@&=$,?#[]%") } },
            "all=%21%2A%27%28%29%3B%40%26%3D%24%2C%3F%23%5B%5D%25" },
        { { { QStringLiteral("emoji"), QStringLiteral("😀") } }, "emoji=%F0%9F%98%80" },
        { { { QString(), QString() }, { QStringLiteral("n m"), QString() } }, "=&n%20m=" },
        { {}, "" },
    };
    for (const auto& [pairs, body] : cases)
        EXPECT_EQ(OAuthClient::formBody(pairs), body);
}

// The endpoint path is appended below the issuer's own path, and a trailing slash on the issuer
// yields no double slash.
TEST_F(OAuthClientTest, RequestPathsAreAppendedToTheIssuer)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://q.test", "https://q.test/oauth/register" },
        { "https://q.test/", "https://q.test/oauth/register" },
        { "https://q.test/auth", "https://q.test/auth/oauth/register" },
        { "https://q.test/auth/", "https://q.test/auth/oauth/register" },
    };
    for (const auto& [issuer, url] : cases) {
        transport->clearRequests();
        // The log is cleared each pass so onlyRequest sees this pass's single request.
        transport->enqueue(FakeTransport::json(201, R"({"client_id":"c"})"));
        EXPECT_TRUE(await(OAuthClient { configAt(issuer), transport }.registerClient()).succeeded());
        EXPECT_EQ(onlyRequest().url, QUrl(QString::fromLatin1(url))) << issuer;
    }
}

// Registration posts compact JSON with exactly five members describing a client without a secret:
// token_endpoint_auth_method "none", one custom-scheme redirect URI, code and refresh grants.
TEST_F(OAuthClientTest, RegistersAsAPublicClient)
{
    transport->enqueue(FakeTransport::json(201, R"({"client_id":"c-17","client_name":"Quillmoor for Mac"})"));
    EXPECT_EQ(await(client.registerClient()).value, u"c-17");

    const HTTPRequest request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));
    EXPECT_EQ(request.headers,
        (QList<QPair<QByteArray, QByteArray>> {
            { "Accept", "application/json" }, { "Content-Type", "application/json" } }));
    ASSERT_TRUE(request.body);
    EXPECT_FALSE(request.body->contains("\": ") || request.body->contains(", ") || request.body->contains('\n'))
        << "compact";
    const JsonValue body = JsonValue::parse(*request.body);
    ASSERT_EQ(body.objectValue().size(), 5u);
    EXPECT_EQ(body.member(u"client_name")->stringValue(), u"Quillmoor for Mac");
    const JsonValue::Array& redirects = body.member(u"redirect_uris")->arrayValue();
    ASSERT_EQ(redirects.size(), 1u);
    EXPECT_EQ(redirects[0].stringValue(), u"quillmoor://oauth/callback");
    EXPECT_EQ(body.member(u"token_endpoint_auth_method")->stringValue(), u"none");
    const JsonValue::Array& grants = body.member(u"grant_types")->arrayValue();
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].stringValue(), u"authorization_code");
    EXPECT_EQ(grants[1].stringValue(), u"refresh_token");
    ASSERT_EQ(body.member(u"response_types")->arrayValue().size(), 1u);
    EXPECT_EQ(body.member(u"response_types")->arrayValue()[0].stringValue(), u"code");
}

// Only 200 and 201 give a client id. 202 is an OAuthServerError server_error, while a misspelled
// key, a numeric id or an empty body are unexpected. A 400 carries its error and description
// through, and a 503 is network trouble even with a usable body.
TEST_F(OAuthClientTest, RegistrationAnswers)
{
    const std::tuple<qint64, QByteArray, std::optional<QString>, Failure> cases[] = {
        { 201, R"({"client_id":"c-17","client_secret_expires_at":0})", QStringLiteral("c-17"), {} },
        { 200, R"({"client_id":"c-17"})", QStringLiteral("c-17"), {} },
        { 202, R"({"client_id":"c-17"})", std::nullopt,
            OAuthServerError(QStringLiteral("server_error"), QStringLiteral("Quillmoor answered 202."), 202) },
        { 200, R"({"clientid":"c-17"})", std::nullopt, unexpected },
        { 201, R"({"client_id":17})", std::nullopt, unexpected },
        { 201, "", std::nullopt, unexpected },
        { 400, R"({"error":"invalid_redirect_uri","error_description":"No."})", std::nullopt,
            OAuthServerError(QStringLiteral("invalid_redirect_uri"), QStringLiteral("No."), 400) },
        { 503, R"({"client_id":"c-17"})", std::nullopt, AuthError::network() },
    };
    for (const auto& [status, body, clientId, failure] : cases) {
        transport->enqueue(FakeTransport::json(status, body));
        const auto outcome = await(client.registerClient());
        EXPECT_EQ(outcome.value, clientId) << status << ' ' << body.constData();
        EXPECT_EQ(failureOf(outcome), failure) << status << ' ' << body.constData();
    }
}

TEST_F(OAuthClientTest, ExchangeRefreshAndRevocationSendTheirFormsInOrder)
{
    // One responder answers all three calls, so only the request side is under test.
    transport->setResponder([](const HTTPRequest&) -> FakeTransport::Outcome {
        return FakeTransport::json(200, R"({"access_token":"a"})");
    });
    ASSERT_TRUE(
        await(client.exchange(QStringLiteral("co de"), QStringLiteral("ver"), QStringLiteral("c-1"), now)).succeeded());
    ASSERT_TRUE(await(client.refresh(previous(), now)).succeeded());
    // Revocation is only required to finish, not to succeed.
    ASSERT_TRUE(
        await(client.revoke(QStringLiteral("r+t"), QStringLiteral("refresh_token"), QStringLiteral("c-1"))).finished);

    const QList<HTTPRequest> requests = transport->requests();
    ASSERT_EQ(requests.size(), 3);
    // Expected forms in field order: "co de" becomes co%20de, the redirect URI is fully escaped,
    // and the revoked token "r+t" becomes r%2Bt; all three go to /oauth/token.
    const QByteArray bodies[] = {
        "grant_type=authorization_code&code=co%20de&redirect_uri=quillmoor%3A%2F%2Foauth%2Fcallback&client_id=c-1"
        "&code_verifier=ver",
        "grant_type=refresh_token&refresh_token=old-refresh&client_id=c-1",
        "token=r%2Bt&token_type_hint=refresh_token&client_id=c-1",
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].url, QUrl(QStringLiteral("https://q.test/oauth/token")));
        EXPECT_EQ(requests[i].method, "POST");
        EXPECT_EQ(requests[i].body, bodies[i]);
        EXPECT_EQ(requests[i].headers,
            (QList<QPair<QByteArray, QByteArray>> {
                { "Accept", "application/json" }, { "Content-Type", "application/x-www-form-urlencoded" } }));
        EXPECT_EQ(requests[i].timeout, std::chrono::seconds(60));
    }
}

// Missing or null fields fall back: refresh token and scope from the previous credentials, and
// expires_in to 3600 s. An expires_in of 0 or -5 is taken as given, so expiry lands at or before
// now. Scope is split on spaces, with runs and a trailing space ignored, and "" gives an empty
// scope.
TEST_F(OAuthClientTest, TokenAnswersBecomeCredentials)
{
    struct Case {
        const char* body;
        std::optional<QString> refreshToken;
        QStringList scope;
        qint64 expiresIn;
    };
    const QString old = QStringLiteral("old-refresh");
    const Case refreshes[] = {
        { R"({"access_token":"a"})", old, { QStringLiteral("x") }, 3600 },
        { R"({"access_token":"a","refresh_token":null,"scope":null,"expires_in":null})", old, { QStringLiteral("x") },
            3600 },
        { R"({"access_token":"a","expires_in":0})", old, { QStringLiteral("x") }, 0 },
        { R"({"access_token":"a","expires_in":-5,"token_type":"Bearer"})", old, { QStringLiteral("x") }, -5 },
        { R"({"access_token":"a","scope":"a  b "})", old, { QStringLiteral("a"), QStringLiteral("b") }, 3600 },
        { R"({"access_token":"a","scope":""})", old, {}, 3600 },
        { R"({"access_token":"a","refresh_token":"new","expires_in":7200})", QStringLiteral("new"),
            { QStringLiteral("x") }, 7200 },
    };
    for (const Case& c : refreshes) {
        transport->enqueue(FakeTransport::json(200, c.body));
        const auto outcome = await(client.refresh(previous(), now));
        ASSERT_TRUE(outcome.succeeded()) << c.body;
        const Credentials expected { QStringLiteral("a"), c.refreshToken, now.addSecs(c.expiresIn), c.scope,
            QStringLiteral("c-1") };
        EXPECT_EQ(*outcome.value, expected) << c.body;
    }

    // An exchange has no previous credentials: no refresh token, an empty scope, and the client id
    // passed in, here c-9.
    transport->enqueue(FakeTransport::json(200, R"({"access_token":"a"})"));
    const auto exchanged
        = await(client.exchange(QStringLiteral("code"), QStringLiteral("v"), QStringLiteral("c-9"), now));
    ASSERT_TRUE(exchanged.succeeded());
    EXPECT_EQ(*exchanged.value,
        (Credentials { QStringLiteral("a"), std::nullopt, now.addSecs(3600), {}, QStringLiteral("c-9") }));
}

TEST_F(OAuthClientTest, UnreadableTokenAnswersFail)
{
    // Each body fails as unexpected: no JSON, no access_token, a field of the wrong type, a
    // fractional expires_in, one of 99999999999999 seconds, or scope as an array.
    const char* bodies[] = {
        "",
        "<html>",
        R"({"token":"a"})",
        R"({"access_token":7})",
        R"({"access_token":"a","expires_in":"3600"})",
        R"({"access_token":"a","expires_in":1.5})",
        R"({"access_token":"a","expires_in":99999999999999})",
        R"({"access_token":"a","refresh_token":5})",
        R"({"access_token":"a","scope":["a"]})",
    };
    for (const char* body : bodies) {
        transport->enqueue(FakeTransport::json(200, body));
        EXPECT_EQ(failureOf(await(client.refresh(previous(), now))), Failure(unexpected)) << body;
    }
}

// On the token endpoint, a 4xx other than 429 is an OAuthServerError. Its code comes from a string
// "error" or else is server_error, and its description from error_description or else "Quillmoor
// answered <status>.". A 201 is refused the same way, while 429 and 5xx are network trouble
// whatever the body says.
TEST_F(OAuthClientTest, RefusalsBecomeServerErrorsOrNetworkTrouble)
{
    const auto server = [](const char* code, const char* description, qint64 status) {
        return Failure(OAuthServerError(QString::fromLatin1(code), QString::fromLatin1(description), status));
    };
    const std::tuple<qint64, QByteArray, Failure> cases[] = {
        { 400, R"({"error":"invalid_grant","error_description":"Code expired"})",
            server("invalid_grant", "Code expired", 400) },
        { 400, "<html>Bad</html>", server("server_error", "Quillmoor answered 400.", 400) },
        { 400, R"({"error":5,"error_description":["x"]})", server("server_error", "Quillmoor answered 400.", 400) },
        { 400, R"(["invalid_grant"])", server("server_error", "Quillmoor answered 400.", 400) },
        { 401, R"({"error":"invalid_client"})", server("invalid_client", "Quillmoor answered 401.", 401) },
        { 499, R"({"error":"x"})", server("x", "Quillmoor answered 499.", 499) },
        { 201, R"({"access_token":"a"})", server("server_error", "Quillmoor answered 201.", 201) },
        { 429, R"({"error":"slow_down"})", AuthError::network() },
        { 500, R"({"error":"invalid_grant"})", AuthError::network() },
        { 503, "", AuthError::network() },
    };
    for (const auto& [status, body, failure] : cases) {
        transport->enqueue(FakeTransport::json(status, body));
        EXPECT_EQ(
            failureOf(await(client.exchange(QStringLiteral("c"), QStringLiteral("v"), QStringLiteral("id"), now))),
            failure)
            << status << ' ' << body.constData();
    }
}

// Thrown transport failures (a time-out, offline, no answer, or any other exception) become
// network trouble; an APIError of kind Server instead becomes a failure carrying its own message.
TEST_F(OAuthClientTest, TransportFailuresBecomeSignInErrors)
{
    const std::pair<std::exception_ptr, Failure> cases[] = {
        { std::make_exception_ptr(TransportError(QNetworkReply::TimeoutError, QStringLiteral("timed out"))),
            AuthError::network() },
        { std::make_exception_ptr(APIError::offline()), AuthError::network() },
        { std::make_exception_ptr(APIError::noAnswer()), AuthError::network() },
        { std::make_exception_ptr(APIError(APIError::Kind::Server, 0, QStringLiteral("Odd."))),
            AuthError::failed(QStringLiteral("Odd.")) },
        { std::make_exception_ptr(std::runtime_error("anything")), AuthError::network() },
    };
    for (const auto& [thrown, failure] : cases) {
        transport->enqueueFailure(thrown);
        EXPECT_EQ(failureOf(await(client.registerClient())), failure);
    }
}

// Without a refresh token the call fails as signed out and sends nothing.
TEST_F(OAuthClientTest, RefreshWithoutARefreshTokenSendsNothing)
{
    Credentials credentials = previous();
    credentials.refreshToken.reset();
    EXPECT_EQ(failureOf(await(client.refresh(credentials, now))), Failure(AuthError::signedOut()));
    EXPECT_TRUE(transport->requests().isEmpty());
}

// A refused connection and then a 400 both count as success, yet both requests still went out.
TEST_F(OAuthClientTest, RevocationNeverFails)
{
    transport->enqueueFailure(
        std::make_exception_ptr(TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"))));
    transport->enqueue(FakeTransport::json(400, R"({"error":"invalid_request"})"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(await(client.revoke(QStringLiteral("t"), QStringLiteral("refresh_token"), QStringLiteral("c")))
                        .succeeded());
    EXPECT_EQ(transport->requests().size(), 2);
}

TEST_F(OAuthClientTest, ACallOutlivesTheClientItWasMadeOn)
{
    transport->setHolding(true);
    // setHolding keeps the request pending; the heap copy of the client is destroyed at the end of
    // this statement, while its call is still in flight.
    auto pending = std::make_unique<OAuthClient>(client)->registerClient();
    transport->enqueue(FakeTransport::json(201, R"({"client_id":"c-17"})"));
    // The answer is queued after the request was held, and releaseAll delivers it, so the call
    // must finish with the client gone.
    transport->releaseAll();
    EXPECT_EQ(await(std::move(pending)).value, u"c-17");
}

} // namespace
} // namespace quillmoor
