/*
 * Tests signing in, refreshing and signing out of the app model against a fake service reached
 * over loopback HTTP. The fixture seeds the service with three entries timed from the model's
 * clock, then serves them. Each test builds the model over HTTP and launches it before signing in.
 * It waits for the page the browser is asked to open, follows that page on the service to get the
 * redirect, and delivers the redirect to the web authenticator. The second test then injects a
 * cut-short answer into the next profile request and checks that the app reports itself Offline.
 */
#include "ModelOverHttp.h"
#include "Net/WebAuthenticator.h"

#include <QUrlQuery>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// Signing in to the fake service over loopback and refreshing from it; the redirect reaches the
// web authenticator. The model's clock and the service's move together.
class SignInOverHttp : public ModelOverHttpTest {
protected:
    SignInOverHttp()
    {
        FakeState state = FakeState::demo();
        const FakeRef acme { 101, QStringLiteral("Acme") };
        const FakeRef design { 301, QStringLiteral("Design") };
        const FakeRef website { 401, QStringLiteral("Website relaunch") };
        // Timestamps are taken from now() so that the expectations can use now() from the same
        // moving clock.
        const QDateTime t0 = now();
        // Entry 1002 has 0.5 hours booked and a timer that started 600 s ago. The model should
        // therefore show it running with 1800 seconds already accrued.
        state.entries = {
            { 1001, 1, QStringLiteral("2025-11-18"), acme, website, design, 2.5, QStringLiteral("Wireframes"), false,
                std::nullopt, t0.addDays(-1), t0.addDays(-1) },
            { 1002, 1, QStringLiteral("2025-11-19"), acme, website, design, 0.5, std::nullopt, false, t0.addSecs(-600),
                t0.addSecs(-3600), t0.addSecs(-600) },
            // Outside the window: not asked for.
            { 1003, 1, QStringLiteral("2025-10-01"), acme, website, design, 1, std::nullopt, false, std::nullopt,
                t0.addDays(-49), t0.addDays(-49) },
        };
        // Entries must be in place before the state is handed to the service.
        serve(std::move(state));
    }
};

} // namespace

TEST_F(SignInOverHttp, RegistersSignsInRefreshesAndSignsOut)
{
    AppModel& model = makeModelOverHttp();
    launch();
    ASSERT_EQ(model.phase(), Phase::SignedOut);

    model.signIn();
    // signIn works asynchronously: the browser is asked to open a page only after the client id is
    // known.
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    // value_or gives an empty id when none was stored, so the contains check below fails instead
    // of dereferencing nothing.
    const QString clientId = m_services.clientIds->load().value_or(QString());
    EXPECT_TRUE(service->withState([&](FakeState& state) { return state.oauth.clients.contains(clientId); }));

    // browse follows the authorization page on the service and returns where it redirects. The
    // scheme check confirms it is the app's callback before delivery.
    const QUrl location = browse(m_services.opened->first());
    ASSERT_EQ(location.scheme(), u"quillmoor");
    ASSERT_TRUE(model.webAuth().deliver(location));
    // Ready alone is not enough: the catalog from the first refresh must also have arrived.
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::Ready && model.catalog() != Catalog::empty; }));

    EXPECT_FALSE(model.signInError());
    EXPECT_TRUE(model.canWrite());
    EXPECT_EQ(model.profile()->firstName, u"Ada");
    EXPECT_EQ(model.account()->name, u"Analytical Engines");
    EXPECT_EQ(model.catalog().projects.size(), 4);
    // Two entries, because 1003 lies outside the window.
    ASSERT_EQ(model.entries().size(), 2);
    const LocalEntry& running = model.entries()[0];
    EXPECT_EQ(running.key, u"e1002");
    // runningSince is the segment start minus the 1800 s accrued before it: now − 600 − 1800 = now
    // − 2400.
    EXPECT_EQ(running.runningSince, now().addSecs(-600 - 1800));
    EXPECT_EQ(running.segmentStart, now().addSecs(-600));
    EXPECT_EQ(running.seconds, 1800);
    const LocalEntry& stopped = model.entries()[1];
    EXPECT_EQ(stopped.key, u"e1001");
    // 2.5 hours × 3600 = 9000 s.
    EXPECT_EQ(stopped.seconds, 9000);
    EXPECT_EQ(stopped.notes, u"Wireframes");
    EXPECT_EQ(stopped.clientName, u"Acme");
    // Stored state is compared only after the turn ends.
    endTurn();
    EXPECT_EQ(m_services.state->stored()->entries, model.entries());
    // Running total is 1800 s accrued + 600 s in the current segment = 2400 s, shown as 0:40.
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:40"));
    // The refresh token is kept now so that its revocation can be checked after sign-out.
    const std::optional<Credentials> credentials = m_services.tokens->stored();
    ASSERT_TRUE(credentials && credentials->refreshToken);

    model.signOut();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_FALSE(m_services.tokens->stored());
    // The service no longer takes the refresh token.
    EXPECT_FALSE(service->withState(
        [&](FakeState& state) { return state.oauth.refreshTokens.contains(*credentials->refreshToken); }));
    // The client id outlives sign-out, so the next sign-in needs no registration.
    EXPECT_EQ(m_services.clientIds->load(), clientId);
}

// A proxy drops the connection in the middle of an answer whose end only the connection's close
// marks: the app is offline for that while, rather than told to update for a newer version's answer.
TEST_F(SignInOverHttp, AnAnswerCutShortWithoutALengthIsOfflineNotANewerVersion)
{
    AppModel& model = makeModelOverHttp();
    launch();
    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    ASSERT_TRUE(model.webAuth().deliver(browse(m_services.opened->first())));
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::Ready && model.catalog() != Catalog::empty; }));
    ASSERT_EQ(model.syncStatus(), SyncStatus::Idle);

    FakeFault cut;
    // closeDelimited gives the answer no length, so only the connection's close marks its end.
    // MidBody then drops the connection partway through the body.
    cut.delivery.closeDelimited = true;
    cut.delivery.cut = FakeDelivery::Cut::MidBody;
    // The fault applies only to the next request on this route.
    service->failNext(QStringLiteral("GET /v2/users/me"), cut);
    // Time moves 20 seconds on before the model is told it appeared again, and the next profile
    // request meets the fault.
    m_services.scheduler->advance(20s);
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return model.syncStatus() == SyncStatus::Offline; }));
    // The streamed text is evaluated only when the expectation fails, which requires a banner to
    // exist.
    EXPECT_FALSE(model.banner() && model.banner()->text.contains(QStringLiteral("Update Quillmoor")))
        << model.banner()->text.toStdString();
}
