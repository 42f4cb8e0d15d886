/*
 * Tests sign-out from a model that is signed in with one entry and has a queued notes change on
 * it. The first test holds the transport so the revocation can be checked while it is in flight:
 * the tokens are already gone, the data is still there and nothing else is sent. Once the
 * revocation is answered, every trace of the account is cleared and saved again empty, while the
 * client id stays. The second test checks that a 401 on the queued change, arriving during the
 * revocation, shows as signed-out sync status without a sign-in error.
 */
#include "ScriptedServer.h"

#include <QUrlQuery>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// Signed in with one entry on the server and a change of it still waiting (backing off).
class SignOut : public ServedModelTest {
protected:
    // The server lists entry 5 just as the local state holds it, so syncing after launch finds
    // nothing new.
    SignOut()
    {
        storeCredentials(m_services.credentials());
        m_services.clientIds->save(QStringLiteral("client-1"));
        server.listed = { serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, now()) };
    }

    AppModel& launchSignedIn()
    {
        PersistedState state;
        state.entries = { entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now()) };
        // The op for entry 5 carries a time 60 s after now, so at launch it is not yet sent.
        state.queue = { Op {
            QStringLiteral("op-1"), 5, OpAction::update({ EntryField::Notes }), 1, now().addSecs(60), now(), false } };
        return launchReady(state);
    }

    // Picks out the revocation among held requests by the route the scripted server gives it.
    static bool isRevocation(const HTTPRequest& request) { return ScriptedServer::route(request) == u"revoke"; }
};

} // namespace

TEST_F(SignOut, RevokesFirstThenForgetsEveryLocalTraceOfTheAccount)
{
    AppModel& model = launchSignedIn();
    model.setQuickAddText(QStringLiteral("2h acme"));
    model.setShowSettings(true);
    QList<bool> prompts;
    QObject::connect(&model, &AppModel::idlePromptToggled, [&](bool show) { prompts.append(show); });
    m_services.transport->setHolding(true);
    const qsizetype requestsBefore = m_services.transport->requests().size();

    model.signOut();
    model.signOut(); // a second click while the first runs changes nothing
    // With holding on, requests pile up unanswered, so a count of exactly one shows the second
    // signOut sent nothing.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 1; }));
    const HTTPRequest revocation = m_services.transport->heldRequests().first();
    ASSERT_TRUE(isRevocation(revocation));
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(*revocation.body)).queryItemValue(QStringLiteral("token")), u"refresh-1");
    // The credentials are gone before the server is asked; the data stays until it has answered.
    EXPECT_FALSE(m_services.tokens->stored());
    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_TRUE(model.isSigningOut());
    EXPECT_EQ(model.entries().size(), 1);
    EXPECT_EQ(m_services.state->clears(), 0);
    // Nothing refreshes meanwhile.
    m_services.clock.advance(60s);
    // The 60 s advance has passed the op's time and appeared() is called, yet only the revocation
    // was added to the requests.
    model.appeared();
    pump(20ms);
    EXPECT_EQ(m_services.transport->requests().size(), requestsBefore + 1);

    m_services.transport->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    EXPECT_FALSE(model.isSigningOut());
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_EQ(model.catalog(), Catalog::empty);
    EXPECT_FALSE(model.profile());
    EXPECT_FALSE(model.account());
    EXPECT_FALSE(model.pendingIdle());
    EXPECT_EQ(model.quickAddText(), u"");
    EXPECT_FALSE(model.showSettings());
    EXPECT_EQ(prompts, QList<bool> { false });
    EXPECT_FALSE(model.menuBarText());
    // Cleared, then saved again empty.
    EXPECT_EQ(m_services.state->clears(), 1);
    // Lets the model's save run, so the stored state can be compared with the empty one.
    endTurn();
    ASSERT_TRUE(m_services.state->stored());
    EXPECT_EQ(
        *m_services.state->stored(), (PersistedState { std::nullopt, std::nullopt, Catalog::empty, {}, {}, now() }));
    // What belongs to this Mac rather than to the account stays.
    EXPECT_TRUE(model.canWrite());
    EXPECT_FALSE(model.signInError());
    EXPECT_EQ(m_services.clientIds->load(), QStringLiteral("client-1"));
    EXPECT_EQ(m_services.transport->requests().size(), requestsBefore + 1);
}

TEST_F(SignOut, ARefusalWhileTheRevocationWaitsIsNotTheServerEndingTheSignIn)
{
    AppModel& model = launchSignedIn();
    // The waiting change goes out when the network returns, and the server refuses it.
    server.others = [](const HTTPRequest& request) -> FakeTransport::Outcome {
        EXPECT_EQ(request.method, "PATCH");
        return FakeTransport::json(401, R"({"message":"Unauthorized"})");
    };
    m_services.transport->setHolding(true);
    // The network coming back is what sends the waiting op.
    m_services.reachability->report(true);
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 1; }));

    model.signOut();
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 2; }));
    // The PATCH is answered with 401 before the revocation is answered, so the model must not take
    // it as the server ending the sign-in.
    m_services.transport->releaseFirst([](const HTTPRequest& request) { return request.method == "PATCH"; });
    ASSERT_TRUE(waitUntil([&] { return model.syncStatus() == SyncStatus::SignedOut; }));
    pump(20ms);
    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_FALSE(model.signInError());

    // Answers the revocation, which completes the sign-out.
    m_services.transport->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    pump(20ms);
    EXPECT_FALSE(model.signInError());
    EXPECT_TRUE(model.entries().isEmpty());
}
