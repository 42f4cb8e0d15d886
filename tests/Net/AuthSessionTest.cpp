/*
 * Drives AuthSession, which hands out access tokens and refreshes, saves, wipes and revokes OAuth
 * credentials, against a fake transport, an in-memory keychain and a test clock. The fixture's
 * start() seeds the keychain, then builds a session over a KeychainTokenStore and an OAuthClient
 * aimed at a test issuer. Other helpers read back the stored credentials, count refresh requests
 * and spot revocations by their form bodies. The concurrency tests hold requests in the fake
 * transport and pump the event loop so the refresh gets sent. They then release a chosen answer,
 * to see how an overlapping sign-out, a new sign-in, end() or destroying the session treats a late
 * result.
 */
#include "Net/AuthSession.h"
#include "Net/KeychainTokenStore.h"
#include "Net/OAuthServerError.h"
#include "Net/TransportError.h"
#include "support/AwaitTask.h"
#include "support/FakeTransport.h"
#include "support/LogCapture.h"
#include "support/MemoryKeychainBackend.h"
#include "support/TestClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::FakeTransport;

const QString service = QStringLiteral("app.quillmoor.Tests");
const QString account = QStringLiteral("oauth");

// Builds a 200 token answer. With no refresh token the JSON has no refresh_token member, which
// lets tests check that the old one is kept. expires_in defaults to 3600, so the expected expiry
// is now plus 3600 seconds.
HTTPResponse tokens(const char* access, const char* refresh = nullptr, qint64 expiresIn = 3600)
{
    QByteArray body
        = QByteArray(R"({"access_token":")") + access + R"(","expires_in":)" + QByteArray::number(expiresIn);
    if (refresh)
        body += QByteArray(R"(,"refresh_token":")") + refresh + '"';
    return FakeTransport::json(200, body + '}');
}

// An OAuth error body that carries only the error code, sent with the given status.
HTTPResponse refusal(qint64 status, const char* code)
{
    return FakeTransport::json(status, QByteArray(R"({"error":")") + code + R"("})");
}

bool isRefresh(const HTTPRequest& request)
{
    // A refresh is recognised by a form body that starts with the refresh grant type; a request
    // with no body never matches.
    return request.body && request.body->startsWith("grant_type=refresh_token");
}

bool isRevocation(const HTTPRequest& request, const char* token)
{
    // The trailing & ends the token value, so a token is not matched by a longer one that starts
    // with the same text.
    return request.body && request.body->startsWith(QByteArray("token=") + token + '&');
}

class AuthSessionTest : public ::testing::Test {
protected:
    test::TestClock clock;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<test::MemoryKeychainBackend> keychain = std::make_shared<test::MemoryKeychainBackend>();
    // Replaced on every start(), which destroys the previous session.
    std::unique_ptr<AuthSession> session;

    // Credentials issued now that expire after `validFor`.
    Credentials credentials(std::chrono::seconds validFor, const char* access = "old-access",
        std::optional<QString> refresh = QStringLiteral("old-refresh")) const
    {
        // Every credential made here has the same scope and client id, so two of them differ only
        // in tokens and expiry. Equal validFor at the same clock time gives equal values, which
        // the tests use to compare against what was stored.
        return { QString::fromLatin1(access), std::move(refresh), clock.now().addSecs(validFor.count()),
            { QStringLiteral("quillmoor:read") }, QStringLiteral("c-1") };
    }

    void start(const std::optional<Credentials>& stored)
    {
        // The keychain is written before the session is built, and that is what makes the session
        // start from these credentials. With nullopt the keychain keeps whatever it already holds.
        if (stored)
            keychain->put(service, account, { stored->toJson(), QStringLiteral("Quillmoor for Mac") });
        OAuthConfig config = OAuthConfig::production();
        config.issuer = QUrl(QStringLiteral("https://q.test"));
        // The session shares the keychain and the transport with the fixture, so tests can inspect
        // both after the session acts.
        session = std::make_unique<AuthSession>(std::make_shared<KeychainTokenStore>(service, account, keychain),
            OAuthClient { config, transport }, clock.clock());
    }

    std::optional<Credentials> stored() const
    {
        const auto item = keychain->item(service, account);
        // The item is parsed back into Credentials, so comparisons see the saved value rather than
        // the session's memory.
        return item ? std::optional(Credentials::fromJson(item->data)) : std::nullopt;
    }

    std::optional<Credentials> current()
    {
        const auto outcome = await(session->current());
        EXPECT_TRUE(outcome.succeeded());
        // The outcome's value wraps an optional, so a failed call yields nullopt after the
        // expectation above has reported it.
        return outcome.value.value_or(std::nullopt);
    }

    qsizetype refreshes() const
    {
        const QList<HTTPRequest> requests = transport->requests();
        // Counts refreshes among all requests recorded since the transport was created or last
        // cleared.
        return std::count_if(requests.cbegin(), requests.cend(), isRefresh);
    }

    test::Outcome<QString> token(std::optional<QString> rejected = std::nullopt)
    {
        return await(session->accessToken(std::move(rejected)));
    }

    // A caller whose refresh the server has received but not answered yet.
    QCoro::Task<QString> refreshInFlight()
    {
        // Holding keeps requests unanswered. processEvents then lets the coroutine run until it
        // has sent its refresh, and the held count of 1 confirms that. The task comes back
        // unawaited, so the test can act while the refresh waits.
        transport->setHolding(true);
        auto caller = session->accessToken();
        QCoreApplication::processEvents();
        EXPECT_EQ(transport->heldCount(), 1);
        return caller;
    }

    // The server answers the refresh in flight with `late`, and every later request (revocations) with 200.
    void answerRefresh(const FakeTransport::Outcome& late)
    {
        transport->setHolding(false);
        // The late outcome is either a response or a transport failure, and get_if picks the
        // matching enqueue call.
        if (const auto* answer = std::get_if<HTTPResponse>(&late))
            transport->enqueue(*answer);
        else
            transport->enqueueFailure(std::get<std::exception_ptr>(late));
        transport->setResponder(
            [](const HTTPRequest&) -> FakeTransport::Outcome { return FakeTransport::json(200, ""); });
        transport->releaseAll();
    }

    bool revoked(const char* token) const
    {
        const QList<HTTPRequest> requests = transport->requests();
        return std::any_of(
            requests.cbegin(), requests.cend(), [&](const HTTPRequest& r) { return isRevocation(r, token); });
    }

    void expectSignedOut()
    {
        // Signed out means both the session's memory and the keychain item are empty.
        EXPECT_EQ(current(), std::nullopt);
        EXPECT_EQ(stored(), std::nullopt);
    }
};

TEST_F(AuthSessionTest, StartsWithWhatTheStoreHolds)
{
    start(credentials(1h));
    EXPECT_EQ(current(), credentials(1h));

    // An unreadable keychain item counts as no sign-in. Asking for a token then fails as signed
    // out and sends nothing.
    keychain->put(service, account, { "not json", QString() });
    start(std::nullopt);
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_EQ(token().errorAs<AuthError>(), AuthError::signedOut());
    EXPECT_TRUE(transport->requests().isEmpty());
}

TEST_F(AuthSessionTest, HandsOutTheTokenWhileMoreThanSixtySecondsRemain)
{
    // A token is refreshed once 60 seconds or fewer remain. With 61s the token is handed out as it
    // is; 60s, 1s, 0s and an hour past expiry each cause exactly one refresh.
    const std::pair<std::chrono::seconds, bool> cases[]
        = { { 61s, false }, { 60s, true }, { 1s, true }, { 0s, true }, { -1h, true } };
    for (const auto& [validFor, refreshes] : cases) {
        transport->clearRequests();
        start(credentials(validFor));
        transport->enqueue(tokens("new-access", "new-refresh"));
        const auto outcome = token();
        EXPECT_EQ(outcome.value, refreshes ? u"new-access" : u"old-access") << validFor.count();
        EXPECT_EQ(this->refreshes(), refreshes ? 1 : 0) << validFor.count();
        if (refreshes) {
            // The refreshed sign-in keeps the old scope and client id and expires 3600 seconds
            // from now, the tokens() default.
            const Credentials expected { QStringLiteral("new-access"), QStringLiteral("new-refresh"),
                clock.now().addSecs(3600), { QStringLiteral("quillmoor:read") }, QStringLiteral("c-1") };
            EXPECT_EQ(current(), expected);
            EXPECT_EQ(stored(), expected);
        }
        // A fresh transport for each row keeps an unused queued answer from the rows that never
        // refresh from leaking into the next row.
        transport = std::make_shared<FakeTransport>();
    }
}

TEST_F(AuthSessionTest, ARefusedTokenIsReplacedOnlyWhenItIsStillCurrent)
{
    start(credentials(5h));
    // Naming a rejected token that is not the current one causes no refresh, even though the
    // caller reported a refusal.
    EXPECT_EQ(token(QStringLiteral("older-access")).value, u"old-access");
    EXPECT_EQ(refreshes(), 0);

    transport->enqueue(tokens("new-access"));
    // A rejected token that is still current forces a refresh, even with five hours left.
    EXPECT_EQ(token(QStringLiteral("old-access")).value, u"new-access");
    EXPECT_EQ(refreshes(), 1);
    // The answer brought no refresh token: the old one stays.
    EXPECT_EQ(current()->refreshToken, u"old-refresh");
}

TEST_F(AuthSessionTest, ConcurrentCallersShareOneRefresh)
{
    // Expired a minute ago, so every caller below needs a refresh.
    start(credentials(-1min));
    transport->setHolding(true);
    auto first = session->accessToken();
    auto second = session->accessToken();
    auto refused = session->accessToken(QStringLiteral("old-access"));
    QCoreApplication::processEvents();
    // Three callers, one of them reporting the old token as refused, share a single held request.
    EXPECT_EQ(transport->heldCount(), 1);

    transport->enqueue(tokens("new-access", "new-refresh"));
    transport->releaseAll();
    EXPECT_EQ(await(std::move(first)).value, u"new-access");
    EXPECT_EQ(await(std::move(second)).value, u"new-access");
    EXPECT_EQ(await(std::move(refused)).value, u"new-access");
    EXPECT_EQ(refreshes(), 1);
    // The shared refresh is saved to the keychain once, not once per caller.
    EXPECT_EQ(keychain->updates, 1);
}

TEST_F(AuthSessionTest, ARefusedRefreshWipesTheSignInForEveryCaller)
{
    // Only invalid_client, whether sent with 401 or 400, marks the client as forgotten.
    // invalid_grant and a 403 end the sign-in without that mark.
    const std::tuple<qint64, const char*, bool> cases[] = { { 400, "invalid_grant", false },
        { 401, "invalid_client", true }, { 400, "invalid_client", true }, { 403, "x", false } };
    for (const auto& [status, code, forgotten] : cases) {
        start(credentials(10s));
        transport->setHolding(true);
        auto first = session->accessToken();
        auto second = session->accessToken();
        transport->enqueue(refusal(status, code));
        transport->releaseAll();
        EXPECT_EQ(await(std::move(first)).errorAs<AuthError>(), AuthError::signedOut()) << code;
        EXPECT_EQ(await(std::move(second)).errorAs<AuthError>(), AuthError::signedOut()) << code;
        expectSignedOut();
        EXPECT_EQ(session->clientWasForgotten(), forgotten) << code;

        // A new sign-in clears the forgotten mark before the next row starts.
        EXPECT_TRUE(await(session->signedIn(credentials(1h))).succeeded());
        EXPECT_FALSE(session->clientWasForgotten());
    }
}

TEST_F(AuthSessionTest, ARefreshThatCouldNotBeMadeKeepsTheSignIn)
{
    // A busy server (503, 429) and a failed connection map to a network error. A 200 answer with
    // no access token maps to a failed error. None of them touch the sign-in.
    const std::pair<FakeTransport::Outcome, AuthError> cases[] = {
        { refusal(503, "temporarily_unavailable"), AuthError::network() },
        { refusal(429, "slow_down"), AuthError::network() },
        { std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no host"))),
            AuthError::network() },
        { FakeTransport::json(200, "{}"), AuthError::failed(QStringLiteral("Quillmoor sent an unexpected answer.")) },
    };
    start(credentials(10s));
    qsizetype sent = 0;
    for (const auto& [answer, error] : cases) {
        // The init-capture copies the row's outcome, because a structured binding cannot be
        // captured before C++20. The responder answers every request alike, so each token() call
        // tries a new refresh.
        transport->setResponder([answer = answer](const HTTPRequest&) { return answer; });
        EXPECT_EQ(token().errorAs<AuthError>(), error);
        EXPECT_EQ(refreshes(), ++sent) << "every call tries again";
        EXPECT_EQ(current(), credentials(10s));
        EXPECT_EQ(stored(), credentials(10s));
    }
}

TEST_F(AuthSessionTest, WithoutARefreshTokenAnExpiredSignInEnds)
{
    // Thirty seconds left is inside the refresh window. With no refresh token, the sign-in ends
    // without any request.
    start(credentials(30s, "old-access", std::nullopt));
    EXPECT_EQ(token().errorAs<AuthError>(), AuthError::signedOut());
    EXPECT_TRUE(transport->requests().isEmpty());
    expectSignedOut();
}

TEST_F(AuthSessionTest, TheLogTellsAnEndWithoutTheServerFromItsRefusal)
{
    // Both end the sign-in alike: only the log says whether the server refused the refresh.
    const auto warnings = [this](const char* refreshToken, const std::optional<HTTPResponse>& answer) {
        start(credentials(
            30s, "old-access", refreshToken ? std::optional(QString::fromLatin1(refreshToken)) : std::nullopt));
        if (answer)
            transport->enqueue(*answer);
        const test::LogCapture log;
        EXPECT_EQ(token().errorAs<AuthError>(), AuthError::signedOut());
        return log.messages("quillmoor.auth").join(u'\n');
    };
    // Both runs end in signedOut; only the log wording tells a local end from a server refusal.
    const QString withoutRefreshToken = warnings(nullptr, std::nullopt);
    EXPECT_TRUE(withoutRefreshToken.contains(u"without a refusal of the server")) << withoutRefreshToken.toStdString();
    const QString refused = warnings("old-refresh", refusal(400, "invalid_grant"));
    EXPECT_FALSE(refused.contains(u"without a refusal")) << refused.toStdString();
    EXPECT_TRUE(refused.contains(u"invalid_grant")) << refused.toStdString();
}

TEST_F(AuthSessionTest, SignOutWipesFirstThenRevokesTheRefreshToken)
{
    start(credentials(1h));
    transport->setHolding(true);
    // The held revocation proves the order: by the time it is sent, the keychain and the memory
    // are already empty.
    auto signingOut = session->signOut();
    QCoreApplication::processEvents();
    ASSERT_EQ(transport->heldCount(), 1);
    EXPECT_TRUE(isRevocation(transport->requests()[0], "old-refresh"));
    EXPECT_EQ(stored(), std::nullopt) << "wiped before the revocation is sent";
    EXPECT_EQ(current(), std::nullopt);

    // An unreachable server changes nothing.
    transport->enqueueFailure(
        std::make_exception_ptr(TransportError(QNetworkReply::ConnectionRefusedError, QStringLiteral("refused"))));
    transport->releaseAll();
    EXPECT_TRUE(await(std::move(signingOut)).succeeded());
    // The single request is the revocation; it is not retried after the refused connection.
    EXPECT_EQ(transport->requests().size(), 1);
}

TEST_F(AuthSessionTest, SignOutSendsNothingWithoutARefreshToken)
{
    start(std::nullopt);
    EXPECT_TRUE(await(session->signOut()).succeeded());
    // With no sign-in, or with one that has no refresh token, signOut still succeeds and wipes,
    // but sends nothing.
    start(credentials(1h, "old-access", std::nullopt));
    EXPECT_TRUE(await(session->signOut()).succeeded());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(current(), std::nullopt);
    EXPECT_TRUE(transport->requests().isEmpty());
}

TEST_F(AuthSessionTest, ASignInTheStoreRefusesChangesNothing)
{
    start(credentials(1h));
    // The fake keychain refuses writes with this code, and the error message repeats it in
    // parentheses.
    keychain->refuseUpdate = -61;
    EXPECT_EQ(await(session->signedIn(credentials(2h, "other"))).errorAs<AuthError>(),
        AuthError::failed(QStringLiteral("The keyring refused to save your sign-in (-61).")));
    EXPECT_EQ(current(), credentials(1h));
    EXPECT_EQ(stored(), credentials(1h));
}

TEST_F(AuthSessionTest, ARefreshTheStoreRefusesStillServes)
{
    start(credentials(0s));
    keychain->refuseUpdate = -61;
    transport->enqueue(tokens("new-access"));
    // A refresh whose save is refused still serves the new token and keeps it in memory, while the
    // keychain keeps the old credentials.
    EXPECT_EQ(token().value, u"new-access");
    EXPECT_EQ(current()->accessToken, u"new-access");
    EXPECT_EQ(stored(), credentials(0s));
}

TEST_F(AuthSessionTest, EndForgetsWithoutTellingTheServerUnlessTheRefusedTokenIsGone)
{
    start(credentials(1h));
    // end() with a token forgets the sign-in only when that token is the current one; end() with
    // no token always forgets. Unlike signOut, neither sends a request.
    EXPECT_TRUE(await(session->end(QStringLiteral("an-older-access"))).succeeded());
    EXPECT_EQ(current(), credentials(1h)) << "a newer token stands";
    EXPECT_TRUE(await(session->end(QStringLiteral("old-access"))).succeeded());
    expectSignedOut();

    start(credentials(1h));
    EXPECT_TRUE(await(session->end()).succeeded());
    expectSignedOut();
    EXPECT_TRUE(transport->requests().isEmpty());
}

// A refresh that finishes after the sign-in it belonged to has gone must not bring it back.
TEST_F(AuthSessionTest, ARefreshFinishingAfterSignOutIsDroppedAndRevoked)
{
    start(credentials(0s));
    auto caller = refreshInFlight();
    auto signingOut = session->signOut();
    QCoreApplication::processEvents();
    // signOut clears the sign-in at once, while the refresh is still held.
    EXPECT_EQ(current(), std::nullopt);

    answerRefresh(tokens("late-access", "late-refresh"));
    EXPECT_TRUE(await(std::move(signingOut)).succeeded());
    EXPECT_EQ(await(std::move(caller)).errorAs<AuthError>(), AuthError::signedOut());
    // Lets the revocation of the late tokens run after the caller has resumed, before revocations
    // are checked.
    QCoreApplication::processEvents();
    expectSignedOut();
    EXPECT_TRUE(revoked("old-refresh"));
    EXPECT_TRUE(revoked("late-refresh"));
}

TEST_F(AuthSessionTest, ANewerSignInOutlivesTheOldSignInsRefresh)
{
    // When the late answer carries tokens, its refresh token is revoked. A late refusal has
    // nothing to revoke, and its invalid_client must not mark the newer sign-in's client as
    // forgotten.
    const std::pair<FakeTransport::Outcome, bool> lateAnswers[]
        = { { tokens("late-access", "late-refresh"), true }, { refusal(400, "invalid_client"), false } };
    for (const auto& [late, revokes] : lateAnswers) {
        transport = std::make_shared<FakeTransport>();
        start(credentials(0s));
        auto caller = refreshInFlight();
        const Credentials newer = credentials(1h, "newer-access", QStringLiteral("newer-refresh"));
        // The new sign-in replaces the old one while the old one's refresh is still held.
        EXPECT_TRUE(await(session->signedIn(newer)).succeeded());

        answerRefresh(late);
        // The caller is served by the sign-in that now stands.
        EXPECT_EQ(await(std::move(caller)).value, u"newer-access");
        QCoreApplication::processEvents();
        EXPECT_EQ(current(), newer);
        EXPECT_EQ(stored(), newer);
        EXPECT_FALSE(session->clientWasForgotten());
        EXPECT_EQ(revoked("late-refresh"), revokes);
    }
}

TEST_F(AuthSessionTest, ARefreshFinishingAfterEndIsDropped)
{
    start(credentials(0s));
    auto caller = refreshInFlight();
    // end() during a held refresh: the late tokens are not installed, and the waiting caller gets
    // signedOut.
    EXPECT_TRUE(await(session->end()).succeeded());
    answerRefresh(tokens("late-access"));
    EXPECT_EQ(await(std::move(caller)).errorAs<AuthError>(), AuthError::signedOut());
    expectSignedOut();
}

TEST_F(AuthSessionTest, ACallerOutlivesTheSession)
{
    start(credentials(0s));
    auto caller = refreshInFlight();
    // The session is destroyed while its refresh is held. The caller must still finish, reporting
    // signedOut.
    session.reset();
    answerRefresh(tokens("late-access"));
    EXPECT_EQ(await(std::move(caller)).errorAs<AuthError>(), AuthError::signedOut());
}

TEST(AuthSessionErrors, MapEveryFailureToASignInError)
{
    // OAuth server errors, here a known code at 400 and an unknown one at 499, map to signed out.
    // AuthErrors pass through unchanged, and any other exception counts as a network error.
    const std::pair<std::exception_ptr, AuthError> cases[] = {
        { std::make_exception_ptr(OAuthServerError(QStringLiteral("invalid_grant"), QStringLiteral("x"), 400)),
            AuthError::signedOut() },
        { std::make_exception_ptr(OAuthServerError(QStringLiteral("anything"), QStringLiteral("x"), 499)),
            AuthError::signedOut() },
        { std::make_exception_ptr(AuthError::failed(QStringLiteral("Odd."))),
            AuthError::failed(QStringLiteral("Odd.")) },
        { std::make_exception_ptr(AuthError::cancelled()), AuthError::cancelled() },
        { std::make_exception_ptr(std::runtime_error("x")), AuthError::network() },
    };
    for (const auto& [error, mapped] : cases)
        EXPECT_EQ(AuthSession::authError(error), mapped);
}

TEST(AuthSessionErrors, AFailureOfNoKnownKindIsLoggedWithItsCause)
{
    // Counted as no network, which keeps the sign-in: the log is the one place that says what it was.
    const test::LogCapture log;
    EXPECT_EQ(AuthSession::authError(std::make_exception_ptr(std::runtime_error("disk quota exceeded"))),
        AuthError::network());
    // An exception that is not a std::exception, such as an int, has no text, so its warning says
    // unknown reason.
    EXPECT_EQ(AuthSession::authError(std::make_exception_ptr(42)), AuthError::network());
    const QStringList warnings = log.messages("quillmoor.auth");
    ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(u"disk quota exceeded")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].contains(u"unknown reason")) << warnings[1].toStdString();
}

} // namespace
} // namespace quillmoor
