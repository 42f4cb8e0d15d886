/*
 * Tests the model's sign-in flow against a scripted server whose routes answer at once and can be
 * replaced per test. Each test starts with client id "client-1" stored. startSignIn builds and
 * launches the model on first use, starts a sign-in and returns the page opened. redirect and
 * approved build callback URLs, and settled waits for the sign-in to end and, if Ready, for the
 * refresh. The sentences declared first are compared exactly against signInError() and the banner
 * text.
 */
#include "Net/AuthSession.h"
#include "Net/PKCE.h"
#include "Net/WebAuthenticator.h"
#include "ScriptedServer.h"
#include "support/AwaitTask.h"

#include <QSignalSpy>
#include <QUrlQuery>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// Compared by equality, so a change of wording in the model must be made here too.
const QString outOfDate = QStringLiteral("This sign-in is out of date. Try again.");
const QString notQuillmoor = QStringLiteral("That answer didn't come from Quillmoor. Try again.");
const QString unfinished = QStringLiteral("Sign-in didn't finish. Try again.");
const QString forgotten = QStringLiteral("Quillmoor forgot this computer. Sign in again.");
const QString couldNotFinish = QStringLiteral("Couldn't finish signing in. Check your connection, then try again.");
const QString keyringRefused = QStringLiteral("Couldn't save your sign-in: no keyring is running, or it's locked. "
                                              "Start or unlock your keyring (such as GNOME Keyring), then try again.");
const QString unreachable = QStringLiteral("Couldn't reach Quillmoor. Check your connection, then try again.");
const QString tooLong = QStringLiteral("That sign-in took too long. Try again.");
const QString readOnly = QStringLiteral("Read-only: you unticked « Allow changes ». Sign in again to start timers.");

// A credential store that refuses every save, as a locked keyring does.
class RefusingTokenStore final : public TokenStore {
public:
    // Nothing loaded, so the model starts signed out.
    QCoro::Task<std::optional<Credentials>> load() override { co_return std::nullopt; }
    QCoro::Task<void> save(Credentials) override
    {
        // The co_return below makes this a coroutine, so the exception travels in the task and is
        // raised where the save is awaited.
        throw AuthError::failed(QStringLiteral("The keyring is locked."));
        co_return;
    }
    QCoro::Task<void> clear() override { co_return; }
};

// Signing in against a scripted OAuth server and REST API that answer at once.
class SignIn : public ServedModelTest {
protected:
    // With an id stored, no registration happens unless a test clears it.
    SignIn() { m_services.clientIds->save(QStringLiteral("client-1")); }

    // Launches signed out and starts a sign-in; returns the page the browser was asked to open.
    QUrl startSignIn()
    {
        // The model is reused when one exists. A test that builds its own model first keeps it,
        // and the refusal loop shares one model.
        if (!m_model) {
            makeModel(true);
            launch();
        }
        // Counting first lets a later call tell a new page from one opened earlier.
        const qsizetype before = m_services.opened->size();
        m_model->signIn();
        // Waits for a new page or for the phase to leave SigningIn, so a sign-in that fails before
        // opening anything does not hang.
        EXPECT_TRUE(
            waitUntil([&] { return m_services.opened->size() > before || m_model->phase() != Phase::SigningIn; }));
        // If this call opened nothing, this returns the last page from an earlier call, or an
        // empty URL when none was ever opened.
        return m_services.opened->isEmpty() ? QUrl() : m_services.opened->last();
    }

    static QString stateOf(const QUrl& page) { return QUrlQuery(page).queryItemValue(QStringLiteral("state")); }

    // The redirect with `query` as the server would send it.
    static QUrl redirect(const QString& query) { return QUrl(QStringLiteral("quillmoor://oauth/callback?") + query); }

    // The redirect of an approved sign-in.
    static QUrl approved(const QUrl& page)
    {
        // Carries the scripted code, the page's state and a percent-encoded iss.
        return redirect(QStringLiteral("code=code-1&state=%1&iss=https%3A%2F%2Fapi.quillmoor.app").arg(stateOf(page)));
    }

    // Waits until the sign-in has ended one way or the other.
    bool settled()
    {
        // The second wait needs the assignments route answered when Ready, so assertions see
        // refreshed data. When SignedOut it holds at once.
        return waitUntil([&] { return m_model->phase() == Phase::Ready || m_model->phase() == Phase::SignedOut; })
            && waitUntil([&] {
                   return m_model->phase() != Phase::Ready || server.answered.value(QStringLiteral("assignments")) > 0;
               });
    }
};

} // namespace

TEST_F(SignIn, OpensTheAuthorizationPageWithItsSevenItemsInOrder)
{
    const QUrl page = startSignIn();
    AppModel& model = *m_model;
    // A second sign-in while one is in progress changes nothing.
    model.signIn();
    // Lets queued work run, so a second sign-in that wrongly started would show.
    pump(20ms);
    EXPECT_EQ(m_services.opened->size(), 1);
    EXPECT_EQ(model.phase(), Phase::SigningIn);
    // No registration, because a client id is stored.
    EXPECT_EQ(server.answered.value(QStringLiteral("register")), 0);

    EXPECT_EQ(page.toString(QUrl::RemoveQuery), u"https://api.quillmoor.app/oauth/authorize");
    // Fully encoded, so the items match the wire form, such as %20 inside scope.
    const QString query = page.query(QUrl::FullyEncoded);
    const QStringList items = query.split(u'&');
    ASSERT_EQ(items.size(), 7);
    const QString state = stateOf(page);
    const QString challenge = QUrlQuery(page).queryItemValue(QStringLiteral("code_challenge"));
    EXPECT_EQ(state.size(), 22);
    // An S256 challenge is a 32-byte SHA-256 digest in unpadded base64url: 43 characters.
    EXPECT_EQ(challenge.size(), 43);
    // Order is compared too, not just the set of items.
    EXPECT_EQ(items,
        (QStringList { QStringLiteral("response_type=code"), QStringLiteral("client_id=client-1"),
            QStringLiteral("redirect_uri=quillmoor://oauth/callback"),
            QStringLiteral("scope=quillmoor:read%20quillmoor:write%20offline_access"), QStringLiteral("state=") + state,
            QStringLiteral("code_challenge=") + challenge, QStringLiteral("code_challenge_method=S256") }));

    // The exchange proves the challenge with its verifier.
    model.handleOpenURL(approved(page));
    ASSERT_TRUE(settled());
    EXPECT_EQ(model.phase(), Phase::Ready);
    QUrlQuery exchange;
    // If several exchanges were sent, the last one's body is kept.
    for (const HTTPRequest& request : m_services.transport->requests()) {
        if (ScriptedServer::route(request) == u"exchange")
            exchange.setQuery(QString::fromLatin1(*request.body));
    }
    EXPECT_EQ(exchange.queryItemValue(QStringLiteral("code")), u"code-1");
    EXPECT_EQ(exchange.queryItemValue(QStringLiteral("client_id")), u"client-1");
    // Recomputing the challenge from the sent verifier shows the two pair.
    EXPECT_EQ(PKCE::challenge(exchange.queryItemValue(QStringLiteral("code_verifier"))), challenge);
}

TEST_F(SignIn, RegistersTheAppWhenNoClientIdIsStored)
{
    m_services.clientIds->clear();
    const QUrl page = startSignIn();
    // Clearing the id forced exactly one registration, whose result is stored and used on the
    // page.
    EXPECT_EQ(server.answered.value(QStringLiteral("register")), 1);
    EXPECT_EQ(m_services.clientIds->load(), QStringLiteral("client-new"));
    EXPECT_EQ(QUrlQuery(page).queryItemValue(QStringLiteral("client_id")), u"client-new");

    // A registration that fails ends the sign-in and stores nothing.
    m_model->cancelSignIn();
    m_services.clientIds->clear();
    server.answers.insert(QStringLiteral("register"), FakeTransport::json(503, "{}"));
    // The returned page is the earlier one here and is ignored.
    startSignIn();
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    EXPECT_EQ(m_model->signInError(), unreachable);
    EXPECT_FALSE(m_services.clientIds->load());
    // Still 1: the failed registration opened no page.
    EXPECT_EQ(m_services.opened->size(), 1);
}

TEST_F(SignIn, ACancelDuringTheRegistrationOpensNothing)
{
    m_services.clientIds->clear();
    // Held requests wait until released, so the cancel lands while registration is in flight.
    m_services.transport->setHolding(true);
    makeModel(true);
    launch();
    m_model->signIn();
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 1; }));
    m_model->cancelSignIn();
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    // The late registration answer must not restart the cancelled sign-in.
    m_services.transport->releaseAll();
    pump(20ms);
    EXPECT_TRUE(m_services.opened->isEmpty());
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    // The registration itself stands: the next sign-in needs none.
    EXPECT_EQ(m_services.clientIds->load(), QStringLiteral("client-new"));
}

TEST_F(SignIn, ASuccessfulSignInStoresTheCredentialsAndRefreshes)
{
    const QUrl page = startSignIn();
    AppModel& model = *m_model;
    // Counts every change of the error, so a sentence set and cleared in passing would show.
    QSignalSpy signInErrors(&model, &AppModel::signInErrorChanged);
    // The web authenticator's road; an answer without "iss" passes.
    ASSERT_TRUE(model.webAuth().deliver(redirect(QStringLiteral("code=code-1&state=") + stateOf(page))));
    ASSERT_TRUE(settled());

    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_TRUE(model.canWrite());
    EXPECT_FALSE(model.signInError());
    EXPECT_EQ(m_services.tokens->stored()->accessToken, u"access-2");
    EXPECT_EQ(model.profile()->userId, 7);
    EXPECT_FALSE(model.banner());
    EXPECT_EQ(signInErrors.count(), 0);
}

TEST_F(SignIn, WithoutTheWriteScopeTheModelIsReadyReadOnlyAndSaysSoAfterTheRefresh)
{
    // The granted scope lacks quillmoor:write.
    server.answers.insert(QStringLiteral("exchange"),
        FakeTransport::json(
            200, R"({"access_token":"access-2","expires_in":3600,"scope":"quillmoor:read offline_access"})"));
    const QUrl page = startSignIn();
    AppModel& model = *m_model;
    // −1 means the banner never changed. Otherwise it records the assignments count at that
    // moment.
    int refreshesWhenBannerShown = -1;
    QObject::connect(&model, &AppModel::bannerChanged, &model,
        [&] { refreshesWhenBannerShown = server.answered.value(QStringLiteral("assignments")); });
    model.handleOpenURL(approved(page));
    ASSERT_TRUE(settled());
    pump(10ms);

    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_FALSE(model.canWrite());
    ASSERT_TRUE(model.banner());
    EXPECT_EQ(model.banner()->text, readOnly);
    EXPECT_TRUE(model.banner()->isError);
    // 1 shows the banner came after the first refresh was answered, not before.
    EXPECT_EQ(refreshesWhenBannerShown, 1);
}

TEST_F(SignIn, EveryRefusalHasItsSentence)
{
    const QString issuer = QStringLiteral("https%3A%2F%2Fapi.quillmoor.app");
    const struct {
        const char* name;
        QString query; // "%1" is the state sent
        // nullopt keeps the scripted answer, and the last check then expects no exchange at all.
        std::optional<FakeTransport::Outcome> exchange;
        // nullopt means no sentence, as when the user refuses.
        std::optional<QString> error;
        bool clientIdKept;
    } cases[] = {
        { "state off by one", QStringLiteral("error=server_error&code=c&state=%1x"), std::nullopt, outOfDate, true },
        { "no state", QStringLiteral("code=c&iss=") + issuer, std::nullopt, outOfDate, true },
        { "issuer with a slash", QStringLiteral("code=c&state=%1&iss=") + issuer + QStringLiteral("%2F"), std::nullopt,
            notQuillmoor, true },
        { "other issuer", QStringLiteral("error=server_error&state=%1&iss=https%3A%2F%2Fevil.example"), std::nullopt,
            notQuillmoor, true },
        { "user refused", QStringLiteral("error=access_denied&state=%1"), std::nullopt, std::nullopt, true },
        { "server error", QStringLiteral("error=server_error&state=%1"), std::nullopt,
            QStringLiteral("Quillmoor couldn't connect this computer (server_error)."), true },
        { "client refused in the redirect", QStringLiteral("error=invalid_client&state=%1"), std::nullopt,
            QStringLiteral("Quillmoor couldn't connect this computer (invalid_client)."), true },
        { "no code", QStringLiteral("state=%1&iss=") + issuer, std::nullopt, unfinished, true },
        { "exchange: client forgotten", QStringLiteral("code=c&state=%1"),
            FakeTransport::json(400, R"({"error":"invalid_client","error_description":"Unknown client."})"), forgotten,
            false },
        { "exchange: other refusal", QStringLiteral("code=c&state=%1"),
            FakeTransport::json(400, R"({"error":"invalid_grant","error_description":"Used."})"), couldNotFinish,
            true },
        { "exchange: server trouble", QStringLiteral("code=c&state=%1"), FakeTransport::json(503, "{}"), couldNotFinish,
            true },
        { "exchange: unreadable", QStringLiteral("code=c&state=%1"), FakeTransport::json(200, "<html>"), couldNotFinish,
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers and counts are reset so each case counts only its own requests.
        server.answers.clear();
        server.answered.clear();
        if (c.exchange)
            server.answers.insert(QStringLiteral("exchange"), *c.exchange);
        // Saved again because the invalid_client exchange case clears it.
        m_services.clientIds->save(QStringLiteral("client-1"));
        const QUrl page = startSignIn();
        // Queries without %1 are sent as they are. "%1x" sends the real state with one extra
        // character.
        m_model->handleOpenURL(redirect(c.query.contains(u"%1") ? c.query.arg(stateOf(page)) : c.query));
        ASSERT_TRUE(settled());

        EXPECT_EQ(m_model->phase(), Phase::SignedOut);
        EXPECT_EQ(m_model->signInError(), c.error);
        // Only an exchange refused with invalid_client drops the client id.
        EXPECT_EQ(m_services.clientIds->load().has_value(), c.clientIdKept);
        EXPECT_FALSE(m_services.tokens->stored());
        // Only a redirect that passed every check is traded.
        EXPECT_EQ(server.answered.value(QStringLiteral("exchange")), c.exchange ? 1 : 0);
    }
}

TEST_F(SignIn, ACredentialStoreThatRefusesEndsTheSignInSignedOutNamingTheKeyring)
{
    AppDependencies d = m_services.dependencies(true);
    d.tokenStore = std::make_shared<RefusingTokenStore>();
    // Built by hand to swap in the refusing store. startSignIn then reuses this model.
    m_model = std::make_unique<AppModel>(d, m_notifier);
    launch();
    const QUrl page = startSignIn();
    m_model->handleOpenURL(approved(page));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    // The exchange was answered once, so the sentence names the keyring rather than the
    // connection.
    EXPECT_EQ(m_model->signInError(), keyringRefused) << "the exchange worked: the connection is not to blame";
    EXPECT_EQ(server.answered.value(QStringLiteral("exchange")), 1);
    // value_or flattens the nested optional, so no result and no credentials both read as false.
    EXPECT_FALSE(await(m_model->auth().current()).value.value_or(std::nullopt));
    // The profile is never fetched after the failed save.
    EXPECT_EQ(server.answered.value(QStringLiteral("me")), 0);
}

TEST_F(SignIn, AClosedWindowKeepsTheSignInForARedirectWithinHalfAnHour)
{
    const struct {
        std::chrono::seconds after;
        Phase phase;
        std::optional<QString> error;
    } cases[] = {
        { 600s, Phase::Ready, std::nullopt },
        { 1799s, Phase::Ready, std::nullopt },
        { 1800s, Phase::SignedOut, tooLong },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.count());
        // A fresh model and token store each case, so one case's credentials don't carry into the
        // next.
        m_model.reset();
        m_services.tokens = std::make_shared<InMemoryTokenStore>();
        const QUrl page = startSignIn();
        // The user closes the browser's page: nothing to show, but the sign-in may still come back.
        m_model->webAuth().cancel();
        ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));
        EXPECT_FALSE(m_model->signInError());

        // Moves the model's clock by the case's delay before the redirect arrives.
        m_services.clock.advance(c.after);
        m_model->handleOpenURL(approved(page));
        ASSERT_TRUE(settled());
        EXPECT_EQ(m_model->phase(), c.phase);
        EXPECT_EQ(m_model->signInError(), c.error);
    }
}

TEST_F(SignIn, TheRelaysRoadTakesOnlyTheCallbackSchemeAndOnlyOnce)
{
    const QUrl page = startSignIn();
    AppModel& model = *m_model;
    const QUrl answer = approved(page);

    QUrl otherScheme = answer;
    otherScheme.setScheme(QStringLiteral("https"));
    // Neither another scheme nor a URL without one is taken.
    model.handleOpenURL(otherScheme);
    model.handleOpenURL(QUrl(answer.toString().mid(QStringLiteral("quillmoor:").size())));
    pump(20ms);
    EXPECT_EQ(model.phase(), Phase::SigningIn);
    EXPECT_EQ(server.answered.value(QStringLiteral("exchange")), 0);

    // The same redirect by both roads, and once more later: traded once.
    ASSERT_TRUE(model.webAuth().deliver(answer));
    // The same redirect with an upper-case scheme follows by the other road. The exchange count
    // below shows it is not traded again.
    model.handleOpenURL(QUrl(answer.toString().replace(QStringLiteral("quillmoor:"), QStringLiteral("QuillMoor:"))));
    ASSERT_TRUE(settled());
    model.handleOpenURL(answer);
    pump(20ms);
    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_EQ(server.answered.value(QStringLiteral("exchange")), 1);
    // The authenticator's session ends with the completed sign-in.
    EXPECT_FALSE(model.webAuth().hasSession());
}

TEST_F(SignIn, ABrowserThatCannotOpenEndsTheSignInWithItsSentence)
{
    AppDependencies d = m_services.dependencies(true);
    // A browser that fails to open.
    d.openURL = [](const QUrl&) { return false; };
    m_model = std::make_unique<AppModel>(d, m_notifier);
    launch();
    m_model->signIn();
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));
    EXPECT_EQ(m_model->signInError(), QStringLiteral("The sign-in window couldn't open."));
    // Nothing is pending any more.
    m_model->handleOpenURL(redirect(QStringLiteral("code=c")));
    pump(20ms);
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
}

TEST_F(SignIn, ANewSignInClearsTheSentenceAndCancellingForgetsThePendingOne)
{
    m_services.clientIds->clear();
    // A failing registration leaves a sentence to be cleared.
    server.answers.insert(QStringLiteral("register"), FakeTransport::json(503, "{}"));
    startSignIn();
    ASSERT_EQ(m_model->signInError(), unreachable);
    server.answers.clear();
    // The id is restored so the second sign-in skips registration.
    m_services.clientIds->save(QStringLiteral("client-1"));

    const QUrl page = startSignIn();
    EXPECT_FALSE(m_model->signInError()); // a new sign-in clears the old sentence
    // Cancelling drops the session, so the approved redirect afterwards is ignored and never
    // exchanged.
    m_model->cancelSignIn();
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    EXPECT_FALSE(m_model->webAuth().hasSession());
    m_model->handleOpenURL(approved(page));
    pump(20ms);
    EXPECT_EQ(m_model->phase(), Phase::SignedOut);
    EXPECT_EQ(server.answered.value(QStringLiteral("exchange")), 0);
}
