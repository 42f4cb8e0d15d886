/*
 * Drives a whole OAuth sign-in and the REST client against an in-process fake service, with a test
 * clock that also sets the fake's idea of now. The fixture registers a client and builds the
 * authorization URL with a PKCE challenge. It reads the fake's 302 Location into an
 * AuthorizationCallback, exchanges the code with the verifier and hands the credentials to
 * AuthSession, which stores them through a memory keychain. Each test then changes the fake's
 * state, time or faults. It checks what APIClient returns and what the session and keychain hold,
 * along with the fake's log of requests.
 */
#include "Net/APIClient.h"
#include "Net/APIError.h"
#include "Net/AuthorizationCallback.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"
#include "Net/OAuthServerError.h"
#include "Net/PKCE.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"
#include "support/MemoryKeychainBackend.h"
#include "support/TestClock.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

// The whole sign-in and every REST call against the fake service over loopback, through the
// production transport. The test plays the browser: it opens the authorization page and follows
// nothing, reading the redirect's Location as the app would receive it.

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using test::await;

// The scopes a full grant is expected to report, in this order, since credentials compare them as
// a list.
const QStringList allScopes { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write"),
    QStringLiteral("offline_access") };

class SignInEndToEnd : public ::testing::Test {
protected:
    test::TestClock clock;
    test::FakeService service { test::FakeState::demo() };
    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();
    std::shared_ptr<test::MemoryKeychainBackend> keychain = std::make_shared<test::MemoryKeychainBackend>();
    std::shared_ptr<KeychainTokenStore> store = std::make_shared<KeychainTokenStore>(
        QStringLiteral("app.quillmoor.Tests"), QStringLiteral("oauth"), keychain);
    // Starts from the production settings; SetUp replaces only the issuer with the fake's loopback
    // address.
    OAuthConfig config = OAuthConfig::production();
    std::unique_ptr<OAuthClient> oauth;
    std::unique_ptr<AuthSession> session;
    std::unique_ptr<APIClient> api;
    QString clientId;

    void SetUp() override
    {
        // The service must be running before baseUrl() can give its address. Pinning fixedNow to
        // the test clock makes the fake issue expiries that line up with clock.now().
        service.start();
        service.withState([&](test::FakeState& state) { state.fixedNow = clock.now(); });
        config.issuer = service.baseUrl();
        // oauth, session and api are built only once the issuer is set. The session is handed
        // *oauth and the client session.get(), so the fixture keeps all three for the whole test.
        oauth = std::make_unique<OAuthClient>(OAuthClient { config, transport });
        session = std::make_unique<AuthSession>(store, *oauth, clock.clock());
        api = std::make_unique<APIClient>(config.issuer, session.get(), transport, clock.clock());
    }

    // Moves both clocks together; advancing only the test clock would leave the fake judging token
    // expiry by an older time.
    void advance(std::chrono::seconds by)
    {
        clock.advance(by);
        service.withState([&](test::FakeState& state) { state.fixedNow = clock.now(); });
    }

    // The state and verifier as sent, with the callback read from the fake's redirect to compare
    // against them.
    struct Authorization {
        QString state;
        QString verifier;
        AuthorizationCallback callback;
    };

    // The authorization page as the sign-in flow opens it, answered by the fake server's consent.
    Authorization authorize()
    {
        // 16 random bytes give a 22-character state, 32 give a 43-character verifier; only the
        // verifier's challenge goes into the page URL, the verifier itself is kept for the
        // exchange.
        Authorization out { PKCE::randomURLSafe(16), PKCE::randomURLSafe(32), {} };
        QUrl page = config.endpoint(QStringLiteral("oauth/authorize"));
        QUrlQuery query;
        query.setQueryItems({
            { QStringLiteral("response_type"), QStringLiteral("code") },
            { QStringLiteral("client_id"), clientId },
            { QStringLiteral("redirect_uri"), config.redirectURI },
            { QStringLiteral("scope"), config.scope },
            { QStringLiteral("state"), out.state },
            { QStringLiteral("code_challenge"), PKCE::challenge(out.verifier) },
            { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
        });
        page.setQuery(query);
        HTTPRequest request;
        request.url = page;
        // A plain GET through the production transport; the test expects the 302 itself back, not
        // the page it points to.
        const auto answer = await(transport->send(request));
        EXPECT_TRUE(answer.succeeded());
        EXPECT_EQ(answer.value->status, 302);
        // A missing Location header becomes an empty URL, which fails the scheme check and yields
        // a callback with every field empty.
        const QUrl location(answer.value->header(QStringLiteral("location")).value_or(QString()));
        EXPECT_EQ(location.scheme(), u"quillmoor");
        out.callback = AuthorizationCallback(location);
        return out;
    }

    // ASSERT_TRUE returns only from this helper, so after a failed registration the test goes on
    // with an empty clientId and fails later.
    void registerApp()
    {
        const auto registered = await(oauth->registerClient());
        ASSERT_TRUE(registered.succeeded());
        clientId = *registered.value;
    }

    // Registers, authorizes, checks that state and issuer came back unchanged, exchanges the code
    // and verifier at the test clock's now, and then stores the result in the session.
    Credentials signIn()
    {
        registerApp();
        const Authorization authorization = authorize();
        EXPECT_EQ(authorization.callback.state, authorization.state);
        EXPECT_EQ(authorization.callback.issuer, config.issuer.toString());
        EXPECT_TRUE(authorization.callback.code);
        const auto exchanged = await(oauth->exchange(
            authorization.callback.code.value_or(QString()), authorization.verifier, clientId, clock.now()));
        EXPECT_TRUE(exchanged.succeeded());
        // A failed exchange falls back to default Credentials, so later checks fail instead of
        // dereferencing an empty value.
        const Credentials credentials = exchanged.value.value_or(Credentials());
        EXPECT_TRUE(await(session->signedIn(credentials)).succeeded());
        return credentials;
    }

    // Counts every POST to the token route: exchanges and refreshes, and the sign-out tests show
    // revocations arrive there too.
    qsizetype tokenRequests() const { return service.requests(QStringLiteral("POST /oauth/token")).size(); }

    // Gives nullopt both when the session holds nothing and when reading it failed.
    std::optional<Credentials> current() { return await(session->current()).value.value_or(std::nullopt); }
};

TEST_F(SignInEndToEnd, SignsInAndMakesEveryCallWithTheToken)
{
    const Credentials credentials = signIn();
    EXPECT_EQ(credentials.scope, allScopes);
    // The fake's issue time is fixedNow, which equals clock.now(), so a one-hour lifetime lands
    // exactly 3600 seconds later.
    EXPECT_EQ(credentials.expiresAt, clock.now().addSecs(3600));
    EXPECT_TRUE(credentials.refreshToken);
    // The keychain item stored under the store's service and account names must decode to the very
    // credentials the exchange returned.
    EXPECT_EQ(
        Credentials::fromJson(keychain->item(QStringLiteral("app.quillmoor.Tests"), QStringLiteral("oauth"))->data),
        credentials);

    EXPECT_EQ(await(api->me()).value.value_or(UserDTO()).firstName, u"Ada");
    EXPECT_EQ(await(api->company()).value.value_or(CompanyDTO()).name, u"Analytical Engines");
    // FakeState::demo() holds four project assignments and two time entries for user 1 within this
    // date range.
    EXPECT_EQ(await(api->projectAssignments()).value.value_or(QList<ProjectAssignmentDTO>()).size(), 4);
    EXPECT_EQ(await(api->timeEntries(1, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01")))
                  .value.value_or(QList<TimeEntryDTO>())
                  .size(),
        2);

    NewTimeEntryBody body;
    body.projectId = 401;
    body.taskId = 301;
    body.spentDate = QStringLiteral("2025-11-19");
    // A new entry without times comes back running, which the stop and restart calls below then
    // flip.
    const auto created = await(api->createTimeEntry(body));
    ASSERT_TRUE(created.succeeded());
    EXPECT_TRUE(created.value->isRunning);
    const qint64 id = created.value->id;
    EXPECT_EQ(await(api->runningEntries(1)).value.value_or(QList<TimeEntryDTO>()).size(), 1);
    EXPECT_EQ(await(api->timeEntry(id)).value.value_or(TimeEntryDTO()).id, id);
    TimeEntryPatchBody patch;
    patch.notes = QStringLiteral("Logo");
    EXPECT_EQ(await(api->updateTimeEntry(id, patch)).value.value_or(TimeEntryDTO()).notes, u"Logo");
    EXPECT_FALSE(await(api->stopTimeEntry(id)).value.value_or(TimeEntryDTO()).isRunning);
    EXPECT_TRUE(await(api->restartTimeEntry(id)).value.value_or(TimeEntryDTO()).isRunning);
    EXPECT_TRUE(await(api->deleteTimeEntry(id)).succeeded());
    // Once deleted, fetching the same id must fail with NotFound rather than return stale data.
    EXPECT_EQ(await(api->timeEntry(id)).errorAs<APIError>()->kind(), APIError::Kind::NotFound);
    EXPECT_EQ(await(api->createClient(QStringLiteral("Initech"))).value.value_or(ClientDTO()).name, u"Initech");

    EXPECT_EQ(tokenRequests(), 1) << "the exchange only: the token stayed valid";
    // Every REST call under /v2/ must carry the exchanged access token as a Bearer header.
    for (const test::FakeRequest& request : service.requests()) {
        if (request.path.startsWith(QStringLiteral("/v2/"))) {
            EXPECT_EQ(request.header("authorization"), "Bearer " + credentials.accessToken.toUtf8())
                << request.route.toStdString();
        }
    }
}

TEST_F(SignInEndToEnd, AnExpiredTokenIsRefreshedOnceForConcurrentCalls)
{
    const Credentials first = signIn();
    // Leaves 30 seconds of the token's hour, and the test expects a refresh, so a token that close
    // to its end counts as due.
    advance(3600s - 30s);
    // All three calls start before any is awaited, so they overlap and must share one refresh.
    auto me = api->me();
    auto company = api->company();
    auto running = api->runningEntries(1);
    EXPECT_TRUE(await(std::move(me)).succeeded());
    EXPECT_TRUE(await(std::move(company)).succeeded());
    EXPECT_TRUE(await(std::move(running)).succeeded());
    EXPECT_EQ(tokenRequests(), 2) << "the exchange and one refresh";

    const std::optional<Credentials> refreshed = current();
    ASSERT_TRUE(refreshed);
    EXPECT_NE(refreshed->accessToken, first.accessToken);
    EXPECT_NE(refreshed->refreshToken, first.refreshToken) << "rotated";
    // The refreshed expiry counts from the advanced clock: 3570 seconds in, plus 3600.
    EXPECT_EQ(refreshed->expiresAt, clock.now().addSecs(3600));
    EXPECT_EQ(refreshed->scope, allScopes);

    // Past the old token's end only the new one is accepted, and it is what was sent.
    advance(60s);
    EXPECT_TRUE(await(api->me()).succeeded());
    EXPECT_EQ(tokenRequests(), 2);
}

TEST_F(SignInEndToEnd, ATokenTheServerRefusesIsReplacedAndTheRequestSentOnceMore)
{
    const Credentials first = signIn();
    // Removing the token from the fake makes the server refuse it although the client still thinks
    // it valid.
    service.withState([&](test::FakeState& state) { state.accessTokens.remove(first.accessToken); });
    // Clearing the log makes index 0 the first request of the call below.
    service.clearRequests();
    EXPECT_TRUE(await(api->me()).succeeded());
    const QList<test::FakeRequest> requests = service.requests();
    // The refused call, the refresh, then the same call again with the new token: three requests,
    // no more.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].status, 401);
    EXPECT_EQ(requests[1].route, u"POST /oauth/token");
    EXPECT_EQ(requests[2].status, 200);
    EXPECT_EQ(requests[2].header("authorization"), "Bearer " + current()->accessToken.toUtf8());
}

TEST_F(SignInEndToEnd, ASecondRefusalEndsTheSignIn)
{
    signIn();
    test::FakeFault refused;
    refused.status = 401;
    // The count 2 refuses both the first try and the retry after the refresh.
    service.failNext(QStringLiteral("GET /v2/company"), refused, 2);
    const auto outcome = await(api->company());
    ASSERT_TRUE(outcome.errorAs<APIError>());
    EXPECT_EQ(outcome.errorAs<APIError>()->kind(), APIError::Kind::Auth);
    // A second refusal clears the session and the keychain rather than refreshing again.
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(keychain->count(), 0);
    // Exactly two company requests: no third attempt follows the second 401.
    EXPECT_EQ(service.requests(QStringLiteral("GET /v2/company")).size(), 2);
    // Nothing is sent without a sign-in.
    EXPECT_EQ(await(api->me()).errorAs<APIError>()->kind(), APIError::Kind::Auth);
    EXPECT_TRUE(service.requests(QStringLiteral("GET /v2/users/me")).isEmpty());
}

TEST_F(SignInEndToEnd, SignOutWipesThenRevokesTheRefreshToken)
{
    const Credentials credentials = signIn();
    // Sign-out must succeed and leave neither a current session nor a keychain item.
    ASSERT_TRUE(await(session->signOut()).succeeded());
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(keychain->count(), 0);
    const QList<test::FakeRequest> revocations = service.requests(QStringLiteral("POST /oauth/token"));
    // The exchange first, then the revocation as the second POST to the token route, whose form
    // body starts with the token field.
    ASSERT_EQ(revocations.size(), 2);
    EXPECT_TRUE(revocations[1].body.startsWith("token=")) << revocations[1].body.constData();
    EXPECT_EQ(revocations[1].status, 200);
    // The fake no longer holding the refresh token shows the revocation took effect server-side.
    EXPECT_FALSE(service.withState(
        [&](test::FakeState& state) { return state.oauth.refreshTokens.contains(*credentials.refreshToken); }));
}

TEST_F(SignInEndToEnd, TheAuthorizationAnswerTellsWhatHappened)
{
    registerApp();
    const QString issuer = config.issuer.toString();
    // Per fake mode: whether a code comes back, whether the state echoes the one sent, and the
    // expected error and iss values.
    struct Case {
        test::FakeAuthorizeMode mode;
        bool code;
        bool sameState;
        std::optional<QString> error;
        std::optional<QString> iss;
    };
    const Case cases[] = {
        { test::FakeAuthorizeMode::Approve, true, true, std::nullopt, issuer },
        { test::FakeAuthorizeMode::AccessDenied, false, true, QStringLiteral("access_denied"), issuer },
        { test::FakeAuthorizeMode::WrongState, true, false, std::nullopt, issuer },
        { test::FakeAuthorizeMode::WrongIssuer, true, true, std::nullopt, QStringLiteral("https://elsewhere.example") },
        { test::FakeAuthorizeMode::MissingIssuer, true, true, std::nullopt, std::nullopt },
        { test::FakeAuthorizeMode::NoCode, false, true, std::nullopt, issuer },
    };
    for (const Case& c : cases) {
        service.withState([&](test::FakeState& state) { state.oauth.authorizeMode = c.mode; });
        const Authorization authorization = authorize();
        // The mode is printed as a number to tell failing cases apart.
        EXPECT_EQ(authorization.callback.code.has_value(), c.code) << int(c.mode);
        EXPECT_EQ(authorization.callback.state == authorization.state, c.sameState) << int(c.mode);
        EXPECT_EQ(authorization.callback.error, c.error) << int(c.mode);
        EXPECT_EQ(authorization.callback.issuer, c.iss) << int(c.mode);
    }
}

TEST_F(SignInEndToEnd, TheServerChecksTheExchange)
{
    registerApp();
    const Authorization authorization = authorize();
    const QString code = *authorization.callback.code;
    const auto refusal = [&](QString verifier, QString client) {
        return await(oauth->exchange(code, verifier, client, clock.now())).errorAs<OAuthServerError>();
    };
    // A wrong verifier spends the code as well: codes are single-use whatever happens.
    EXPECT_EQ(refusal(PKCE::randomURLSafe(32), clientId)->code(), u"invalid_grant");
    EXPECT_EQ(refusal(authorization.verifier, clientId)->code(), u"invalid_grant");

    const Authorization another = authorize();
    // Dropping the registration before the exchange makes the token endpoint answer invalid_client
    // with status 401.
    service.withState([&](test::FakeState& state) { state.oauth.clients.remove(clientId); });
    const auto forgotten = await(oauth->exchange(*another.callback.code, another.verifier, clientId, clock.now()));
    ASSERT_TRUE(forgotten.errorAs<OAuthServerError>());
    EXPECT_EQ(forgotten.errorAs<OAuthServerError>()->code(), u"invalid_client");
    EXPECT_EQ(forgotten.errorAs<OAuthServerError>()->status(), 401);
}

TEST_F(SignInEndToEnd, ARefreshTheServerNoLongerKnowsEndsTheSignInAndForgetsTheClient)
{
    signIn();
    // The client is forgotten, then the token expires, so the next call's refresh is refused.
    service.withState([&](test::FakeState& state) { state.oauth.clients.remove(clientId); });
    advance(3600s);
    EXPECT_EQ(await(api->me()).errorAs<APIError>()->kind(), APIError::Kind::Auth);
    // The session records that the server forgot the client and drops the sign-in and its stored
    // item.
    EXPECT_TRUE(session->clientWasForgotten());
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(keychain->count(), 0);
}

TEST_F(SignInEndToEnd, ARefreshAnswerThatLeavesThingsOutKeepsThem)
{
    // The refresh answer then lacks a new refresh token, scope and expiry, and tokens last 600
    // seconds.
    service.withState([&](test::FakeState& state) {
        state.oauth.rotateRefreshTokens = false;
        state.oauth.refreshOmitsRefreshToken = true;
        state.oauth.refreshOmitsScope = true;
        state.oauth.refreshOmitsExpiry = true;
        state.oauth.accessTokenLifetime = 600;
    });
    const Credentials first = signIn();
    EXPECT_EQ(first.expiresAt, clock.now().addSecs(600));
    // Exactly 600 seconds reaches the token's end, so the next call must refresh.
    advance(600s);
    EXPECT_TRUE(await(api->me()).succeeded());
    const std::optional<Credentials> refreshed = current();
    ASSERT_TRUE(refreshed);
    // Left-out fields keep their earlier values: the same refresh token and all three scopes.
    EXPECT_EQ(refreshed->refreshToken, first.refreshToken);
    EXPECT_EQ(refreshed->scope, allScopes);
    EXPECT_EQ(refreshed->expiresAt, clock.now().addSecs(3600)) << "no expiry given: an hour";
}

TEST_F(SignInEndToEnd, ASignInWithoutTheWriteScopeCanOnlyRead)
{
    service.withState([&](test::FakeState& state) {
        // A grant without the write scope, so the credentials carry only read and offline access.
        state.oauth.grantedScopes = QStringList { QStringLiteral("quillmoor:read"), QStringLiteral("offline_access") };
    });
    const Credentials credentials = signIn();
    EXPECT_FALSE(credentials.scope.contains(QStringLiteral("quillmoor:write")));
    EXPECT_TRUE(await(api->me()).succeeded());
    EXPECT_EQ(
        await(api->createClient(QStringLiteral("Initech"))).errorAs<APIError>()->kind(), APIError::Kind::ReadOnly);
}

TEST_F(SignInEndToEnd, AConnectionLostBeforeTheAnswerSendsEachWriteOncePerAttempt)
{
    signIn();
    service.clearRequests();
    // The service does the work; only its answer is lost.
    test::FakeFault lost;
    // The fake carries out the request and drops the connection before answering.
    lost.delivery.cut = test::FakeDelivery::Cut::BeforeAnswer;
    const QString create = QStringLiteral("POST /v2/time_entries");
    service.failNext(create, lost);
    NewTimeEntryBody body;
    body.projectId = 401;
    body.taskId = 301;
    body.spentDate = QStringLiteral("2025-11-19");
    // The request went out, so the service may have carried it out: no answer is not "not sent".
    EXPECT_EQ(await(api->createTimeEntry(body)).errorAs<APIError>(), APIError::answerLost());
    // The lost answer is reported as answerLost and not retried: one request for one call.
    EXPECT_EQ(service.requests(create).size(), 1);
    EXPECT_TRUE(await(api->createTimeEntry(body)).succeeded());
    EXPECT_EQ(service.requests(create).size(), 2) << "one sending for each of our attempts";

    // A sign-out whose revocation answer is lost still succeeds, and the revocation is sent only
    // once.
    service.failNext(QStringLiteral("POST /oauth/token"), lost);
    EXPECT_TRUE(await(session->signOut()).succeeded());
    EXPECT_EQ(tokenRequests(), 1) << "the revocation, once";
}

TEST_F(SignInEndToEnd, ATokenRefreshCutOffMidBodyIsOfflineAndKeepsTheSignIn)
{
    const Credentials first = signIn();
    // A full hour makes the token due, so the call below refreshes first.
    advance(3600s);
    test::FakeFault cut;
    cut.status = 200;
    // The body is a valid token answer; only its delivery is cut partway through.
    cut.body = R"({"access_token":"at-cut","token_type":"Bearer","expires_in":3600,"refresh_token":"rt-cut"})";
    cut.delivery.cut = test::FakeDelivery::Cut::MidBody;
    service.failNext(QStringLiteral("POST /oauth/token"), cut);
    EXPECT_EQ(await(api->me()).errorAs<APIError>(), APIError::offline());
    // A refresh cut mid-body is reported as offline and leaves the earlier credentials and their
    // keychain item untouched.
    EXPECT_EQ(current(), first);
    EXPECT_TRUE(keychain->item(QStringLiteral("app.quillmoor.Tests"), QStringLiteral("oauth")));
    // The next try refreshes as if nothing had happened.
    EXPECT_TRUE(await(api->me()).succeeded());
}

TEST_F(SignInEndToEnd, AnswersAreReadOnlyUpToTheSizeTheirCallAllows)
{
    signIn();
    // (1 << 20) + 1000 = 1049576 characters, just over a mebibyte of notes.
    const QString longNotes((1 << 20) + 1000, u'n');
    service.withState([&](test::FakeState& state) {
        // 10 << 20 = 10485760 characters of first name.
        state.user.firstName = QString(10 << 20, u'A');
        state.entries.first().notes = longNotes;
    });
    // Megabytes of JSON take the fake service a while to write on a busy machine.
    const auto user = await(api->me(), 60s);
    ASSERT_TRUE(user.errorAs<APIError>());
    // The user record is refused as a decoding error with the server's status 200, while an
    // entries page with notes just over a mebibyte still reads.
    EXPECT_EQ(user.errorAs<APIError>()->kind(), APIError::Kind::Decoding) << "a name of megabytes is no user record";
    EXPECT_EQ(user.errorAs<APIError>()->status(), 200);

    const auto listed = await(api->timeEntries(1, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01")), 60s);
    ASSERT_TRUE(listed.succeeded()) << "pages and entries have room for long notes";
    EXPECT_TRUE(std::any_of(listed.value->cbegin(), listed.value->cend(),
        [&](const TimeEntryDTO& entry) { return entry.notes == longNotes; }));
}

} // namespace
} // namespace quillmoor
