#include "App/QueueAccount.h"
#include "ScriptedServer.h"
#include "support/RecordIds.h"

#include <QUrlQuery>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

const Profile jane { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
    QStringLiteral("Europe/Berlin") };

// Two accounts on one service: each sign-in's token names its user, and every write is recorded
// with the user whose token it carried.
class AccountSwitch : public ServedModelTest {
protected:
    AccountSwitch()
    {
        server.first = [this](const HTTPRequest& request) -> std::optional<FakeTransport::Outcome> {
            if (ScriptedServer::route(request) == u"me" && userOf(request) == u"ada")
                return FakeTransport::json(
                    200, R"({"id":8,"first_name":"Ada","last_name":"King","email":"ada@example.com"})");
            return std::nullopt;
        };
        server.others = [this](const HTTPRequest& request) -> FakeTransport::Outcome {
            writes.append(userOf(request) + u' ' + QString::fromLatin1(request.method) + u' ' + request.url.path());
            TimeEntryDTO made = serverEntry(99, QStringLiteral("2025-11-19"), 10, 100, now());
            return FakeTransport::json(201, made.toJson());
        };
    }

    static QString userOf(const HTTPRequest& request)
    {
        const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
        return authorization == "Bearer access-ada" ? QStringLiteral("ada") : QStringLiteral("jane");
    }

    // Signs in through the browser; the code is traded for `accessToken`. Waits for the refresh
    // that follows to read the assignments, or with `through` for that route's answer.
    void signInAs(const char* accessToken, const char* through = "assignments")
    {
        server.answers.insert(QStringLiteral("exchange"),
            FakeTransport::json(200,
                QByteArray(R"({"access_token":")") + accessToken
                    + R"(","token_type":"Bearer","expires_in":3600,"refresh_token":"r","scope":"quillmoor:read quillmoor:write offline_access"})"));
        const QString last = QString::fromLatin1(through);
        const int refreshed = server.answered.value(last);
        m_model->signIn();
        ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
        const QString state = QUrlQuery(m_services.opened->takeLast()).queryItemValue(QStringLiteral("state"));
        m_model->handleOpenURL(QUrl(QStringLiteral("quillmoor://oauth/callback?code=abc&state=") + state));
        ASSERT_TRUE(waitUntil([&] { return server.answered.value(last) == refreshed + 1; }));
        pump(20ms);
    }

    // Launches with `state`, the stored credentials' user not yet named by the service: while it
    // is not, nothing but reads goes out. Then lets the launch's refresh through.
    AppModel& launchUntilNamed(PersistedState state)
    {
        m_services.transport->setHolding(true);
        saveState(std::move(state));
        AppModel& model = makeModel(true);
        launch();
        pump(20ms);
        for (const HTTPRequest& request : m_services.transport->requests())
            EXPECT_EQ(request.method, "GET") << request.url.path().toStdString();
        m_services.transport->setHolding(false);
        m_services.transport->releaseAll();
        EXPECT_TRUE(waitUntil([&] { return server.answered.value(QStringLiteral("assignments")) == 1; }));
        pump(20ms);
        return model;
    }

    QStringList writes;
};

} // namespace

TEST_F(AccountSwitch, OneAccountsChangesWaitForItsOwnSignIn)
{
    // Jane's sign-in ended without a sign-out; her entry made offline still waits to be created.
    const QDateTime t0 = now();
    const LocalEntry hers = entry(QStringLiteral("JANES-ENTRY"), -1, QStringLiteral("2025-11-19"), 10, 100, t0);
    PersistedState state;
    state.profile = jane;
    state.entries = { hers, entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0.addDays(-1)) };
    state.queue = { Op::make(-1, OpAction::create(hers.key, false), t0) };
    saveState(state);
    m_services.clientIds->save(QStringLiteral("client-1"));
    AppModel& model = makeModel(true);
    launch();
    ASSERT_EQ(model.phase(), Phase::SignedOut);

    // Ada signs in on this computer: nothing of Jane's is sent with Ada's token or shown to her.
    signInAs("access-ada");
    EXPECT_EQ(model.profile()->firstName, u"Ada");
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_TRUE(model.entries().isEmpty());
    ASSERT_TRUE(model.banner());
    EXPECT_EQ(model.banner()->text,
        u"Changes made as Jane Doe wait on this computer. They are sent when that account signs in again.");
    const PersistedState saved = *m_services.state->stored();
    ASSERT_EQ(saved.setAside.size(), 1);
    EXPECT_EQ(saved.setAside[0].owner, jane);
    EXPECT_EQ(saved.setAside[0].queue, state.queue);
    EXPECT_EQ(saved.setAside[0].entries, QList<LocalEntry> { hers });

    // Ada's own sign-out forgets Ada's data, not Jane's waiting change.
    model.signOut();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    EXPECT_EQ(m_services.state->stored()->setAside.size(), 1);

    // Jane signs in again: her change goes out under her own sign-in.
    signInAs("access-jane");
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty() && !writes.isEmpty(); }));
    EXPECT_EQ(writes, QStringList { QStringLiteral("jane POST /v2/time_entries") });
    EXPECT_EQ(model.profile(), jane);
    ASSERT_EQ(keys(model.entries()).count(hers.key), 1);
    EXPECT_TRUE(m_services.state->stored()->setAside.isEmpty());
}

// Ada signs in where Jane was, and the company read fails: Jane's company, its name and its week
// start, which the weekly totals follow, is neither shown nor saved under Ada's name. No company is
// known until Ada's own is read.
TEST_F(AccountSwitch, TheCompanyGoesWithItsUserWhenTheNewUsersCannotBeRead)
{
    PersistedState state;
    state.profile = jane;
    state.account = AccountInfo { QStringLiteral("Doe Works"), QStringLiteral("Wednesday"), false };
    saveState(state);
    m_services.clientIds->save(QStringLiteral("client-1"));
    AppModel& model = makeModel(true);
    launch();
    ASSERT_EQ(model.account(), state.account);

    server.answers.insert(QStringLiteral("company"), FakeTransport::json(503, R"({"message":"Try later"})"));
    signInAs("access-ada", "company");
    EXPECT_EQ(model.profile()->firstName, u"Ada");
    EXPECT_EQ(model.account(), std::nullopt);
    ASSERT_TRUE(m_services.state->stored());
    EXPECT_EQ(m_services.state->stored()->account, std::nullopt);

    server.answers.remove(QStringLiteral("company"));
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return model.account().has_value(); }));
    EXPECT_EQ(model.account()->name, u"Acme");
    EXPECT_EQ(model.account()->weekStartDay, u"Sunday");
}

TEST_F(AccountSwitch, AtLaunchNothingIsSentBeforeTheServiceNamesTheUser)
{
    // Ada signed in and the app stopped before her first refresh: the saved data is still Jane's.
    const QDateTime t0 = now();
    const LocalEntry hers = entry(QStringLiteral("JANES-ENTRY"), -1, QStringLiteral("2025-11-19"), 10, 100, t0);
    PersistedState state;
    state.profile = jane;
    state.entries = { hers };
    state.queue = { Op::make(-1, OpAction::create(hers.key, false), t0) };
    Credentials ada = m_services.credentials();
    ada.accessToken = QStringLiteral("access-ada");
    storeCredentials(ada);
    AppModel& model = launchUntilNamed(state);

    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(model.profile()->firstName, u"Ada");
    EXPECT_EQ(m_services.state->stored()->setAside.size(), 1);

    // Jane's own saved data goes out at once after the service has named her.
    m_model.reset();
    server.answered.clear();
    storeCredentials(m_services.credentials());
    launchReady(state);
    ASSERT_TRUE(waitUntil([&] { return !writes.isEmpty(); }));
    EXPECT_EQ(writes, QStringList { QStringLiteral("jane POST /v2/time_entries") });
}

TEST_F(AccountSwitch, ChangesKeptForNoKnownAccountAreBoundedToTheNewest)
{
    // Entries made under a sign-in whose user the service never named, waiting from before, and
    // three more such ones made under another unnamed sign-in: only the newest are kept.
    const QDateTime t0 = now();
    PersistedState state;
    state.profile = jane;
    PersistedState::SetAside unknown { Profile { 0, {}, {}, {}, std::nullopt }, {}, {} };
    for (qint64 i = 1; i < QueueAccount::maxUnknownChanges; ++i) {
        const LocalEntry old = entry(QStringLiteral("OLD-%1").arg(i), -i, QStringLiteral("2025-11-18"), 10, 100, t0);
        unknown.entries.append(old);
        unknown.queue.append(Op::make(old.id, OpAction::create(old.key, false), t0));
    }
    state.setAside = { unknown };
    for (qint64 i = 1; i <= 3; ++i) {
        const LocalEntry made = entry(QStringLiteral("NEW-%1").arg(i), -i, QStringLiteral("2025-11-19"), 10, 100, t0);
        state.entries.append(made);
        Op create = Op::make(made.id, OpAction::create(made.key, false), t0);
        create.signIn = QStringLiteral("A-SIGN-IN-NEVER-NAMED");
        state.queue.append(create);
    }
    storeCredentials(m_services.credentials());
    launchReady(state);
    pump(20ms);

    EXPECT_TRUE(writes.isEmpty());
    const PersistedState saved = *m_services.state->stored();
    ASSERT_EQ(saved.setAside.size(), 1);
    const PersistedState::SetAside& kept = saved.setAside[0];
    ASSERT_EQ(kept.queue.size(), QueueAccount::maxUnknownChanges);
    EXPECT_EQ(keys(kept.entries).mid(0, 2), (QStringList { QStringLiteral("OLD-3"), QStringLiteral("OLD-4") }));
    EXPECT_EQ(keys(kept.entries).mid(kept.entries.size() - 3),
        (QStringList { QStringLiteral("NEW-1"), QStringLiteral("NEW-2"), QStringLiteral("NEW-3") }));
    EXPECT_EQ(kept.entries.size(), kept.queue.size());
}

TEST_F(AccountSwitch, TheFirstOpeningAfterASignInRefreshesWhateverTheLastAccountRead)
{
    // Jane's refresh has just run; Ada signs in and her first user read fails.
    storeCredentials(m_services.credentials());
    AppModel& model = launchReady();
    m_services.clientIds->save(QStringLiteral("client-1"));
    model.signOut();
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));
    int adaReads = 0;
    server.first = [&](const HTTPRequest& request) -> std::optional<FakeTransport::Outcome> {
        if (ScriptedServer::route(request) != u"me" || userOf(request) != u"ada")
            return std::nullopt;
        if (adaReads++ == 0)
            return FakeTransport::json(503, R"({"message":"Busy."})");
        return FakeTransport::json(200, R"({"id":8,"first_name":"Ada","last_name":"King","email":"ada@example.com"})");
    };
    server.answers.insert(QStringLiteral("exchange"),
        FakeTransport::json(200,
            R"({"access_token":"access-ada","token_type":"Bearer","expires_in":3600,"refresh_token":"r","scope":"quillmoor:read quillmoor:write offline_access"})"));
    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    const QString state = QUrlQuery(m_services.opened->takeLast()).queryItemValue(QStringLiteral("state"));
    model.handleOpenURL(QUrl(QStringLiteral("quillmoor://oauth/callback?code=abc&state=") + state));
    ASSERT_TRUE(waitUntil([&] { return adaReads == 1 && model.banner(); }));

    // Opening the popover five seconds later reads the service again, for the new sign-in.
    m_services.clock.advance(5s);
    model.appeared();
    EXPECT_TRUE(waitUntil([&] { return adaReads == 2; }));
    EXPECT_TRUE(waitUntil([&] { return model.profile() && model.profile()->firstName == u"Ada"; }));
}

TEST_F(AccountSwitch, WithoutAProfileAChangeOfASignInNeverNamedIsNotSentUnderTheNext)
{
    // A state with no profile, whose change was made under a sign-in the service never named;
    // Ada's credentials are stored now.
    const QDateTime t0 = now();
    const LocalEntry made = entry(QStringLiteral("UNNAMED"), -1, QStringLiteral("2025-11-19"), 10, 100, t0);
    PersistedState state;
    state.entries = { made };
    Op create = Op::make(-1, OpAction::create(made.key, false), t0);
    create.signIn = QStringLiteral("A-SIGN-IN-NEVER-NAMED");
    state.queue = { create };
    Credentials ada = m_services.credentials();
    ada.accessToken = QStringLiteral("access-ada");
    storeCredentials(ada);
    launchUntilNamed(state);

    EXPECT_TRUE(writes.isEmpty());
    ASSERT_EQ(m_services.state->stored()->setAside.size(), 1);
    EXPECT_EQ(m_services.state->stored()->setAside[0].owner.userId, 0);
    EXPECT_EQ(m_services.state->stored()->setAside[0].queue.size(), 1);
}
