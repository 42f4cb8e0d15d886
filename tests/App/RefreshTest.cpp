/*
 * Tests the model's refresh against a scripted server that answers at once: which reads go out and
 * in what order, how the fetched window merges with local entries and waiting changes, the
 * 15-second rule for unforced refreshes, and how each kind of failure sets the banner and sync
 * status. It also covers a sign-in the server ended and answers arriving for an ended sign-in. The
 * Refresh fixture stores credentials before any model exists. refreshOnOpening detects whether a
 * refresh ran by counting answers to the user read. snapshot rebuilds the saved state from the
 * model so it can be compared with the store after endTurn.
 */
#include "Net/CatalogBuilders.h"
#include "Net/TransportError.h"
#include "ScriptedServer.h"
#include "support/FakeSyncHost.h"
#include "support/RecordIds.h"

#include <QUrlQuery>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// The profile the model should hold after the scripted server answers the user read; its id 7 is
// the user_id that the window and running reads carry in the first test.
const Profile jane { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
    QStringLiteral("Europe/Berlin") };

// A transport failure rather than an HTTP answer; the cases expect it to set SyncStatus::Offline
// with no banner.
FakeTransport::Outcome noAnswer()
{
    return std::make_exception_ptr(TransportError(QNetworkReply::HostNotFoundError, QStringLiteral("no route")));
}

// An HTTP answer carrying a JSON message; for refusals, the tests expect this message to become
// the error banner's text.
FakeTransport::Outcome refusal(qint64 status, const QByteArray& message)
{
    return FakeTransport::json(status, "{\"message\":\"" + message + "\"}");
}

// A refresh against a scripted server that answers at once, signed in with the stored credentials.
class Refresh : public ServedModelTest {
protected:
    // Runs before any model is made, so every launch in these tests starts signed in.
    Refresh() { storeCredentials(m_services.credentials()); }

    // Asks for an unforced refresh (as opening the popover does) and waits for its outcome: true
    // when it asked the server for the user, false when it was skipped.
    bool refreshOnOpening(std::chrono::milliseconds advance)
    {
        // The clock moves before appeared() so the 15-second rule sees the time that has passed;
        // after launch, moving 14999 ms gives false, and 1 ms more gives true.
        m_services.clock.advance(advance);
        // Each refresh starts by reading the user, so a rise in the "me" count shows that one ran.
        const int before = server.answered.value(QStringLiteral("me"));
        m_model->appeared();
        pump(20ms);
        return server.answered.value(QStringLiteral("me")) > before;
    }

    // Everything of the model's that a refresh writes, as the state file holds it.
    PersistedState snapshot() const
    {
        // The last field is now(), so this equals the stored state only if the save is stamped
        // with the current test-clock time.
        return PersistedState { m_model->profile(), m_model->account(), m_model->catalog(), m_model->entries(),
            m_model->outbox(), now() };
    }
};

} // namespace

TEST_F(Refresh, BringsTheWindowInKeepingLocalChangesAndSavesIt)
{
    const QDateTime t0 = now();
    PersistedState state;
    // The local notes win because op-1 still waits to send them, although the server lists 5 with
    // its old notes.
    LocalEntry edited = entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0.addSecs(-500));
    edited.notes = QStringLiteral("Edited here");
    state.entries = {
        entry(QStringLiteral("TEMP"), -1, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-100)),
        edited,
        entry(QStringLiteral("e6"), 6, QStringLiteral("2025-11-17"), 10, 100, t0.addSecs(-600)),
        entry(QStringLiteral("e7"), 7, QStringLiteral("2025-11-01"), 10, 100, t0.addDays(-18)),
        entry(QStringLiteral("e8"), 8, QStringLiteral("2025-11-16"), 10, 100, t0.addDays(-3)),
    };
    // Changes still waiting, backing off so the engine sends nothing: the notes of 5, the delete of
    // 9 (already gone from the list here) and of the temporary entry's create.
    const QDateTime later = t0.addSecs(60);
    // Each op has one attempt behind it and its next try 60 s ahead, so the sync engine sends none
    // of them during the test.
    state.queue = {
        Op { QStringLiteral("op-1"), 5, OpAction::update({ EntryField::Notes }), 1, later, t0, false },
        Op { QStringLiteral("op-2"), 9, OpAction::remove(), 1, later, t0, false },
        Op { QStringLiteral("op-3"), -1, OpAction::create(QStringLiteral("TEMP"), false), 1, later, t0, false },
    };
    // The server: 5 with its old notes, 6 deleted elsewhere, 8 changed elsewhere, 9 not deleted
    // yet, 10 new, and 11 running since an old day.
    TimeEntryDTO e8 = serverEntry(8, QStringLiteral("2025-11-16"), 10, 100, t0.addDays(-3), 2);
    e8.notes = QStringLiteral("Changed on the web");
    TimeEntryDTO e11 = serverEntry(11, QStringLiteral("2025-10-30"), 10, 100, t0.addDays(-20), 0);
    e11.isRunning = true;
    e11.timerStartedAt = t0.addSecs(-60);
    // The server lists 5, 8, 9 and 10 but not 6: e6's day, 2025-11-17, lies inside the window, so
    // its absence counts as a delete elsewhere. e7's 2025-11-01 lies outside the window, so e7 is
    // kept.
    server.listed = { serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, t0.addSecs(-500)), e8,
        serverEntry(9, QStringLiteral("2025-11-15"), 10, 100, t0.addDays(-4)),
        serverEntry(10, QStringLiteral("2025-11-19"), 10, 100, t0) };
    // e11 reaches the model only through the running read, because its day, 2025-10-30, is outside
    // the window.
    server.running = { e11 };

    AppModel& model = launchReady(state);

    EXPECT_EQ(model.profile(), jane);
    EXPECT_EQ(model.account(), (AccountInfo { QStringLiteral("Acme"), QStringLiteral("Sunday"), true }));
    // e6 is gone, and 9 stays hidden while its delete waits. The order runs by day, newest first;
    // on 2025-11-19, e10 (created at t0) comes before TEMP (t0 − 100 s).
    EXPECT_EQ(keys(model.entries()),
        (QStringList { QStringLiteral("e10"), QStringLiteral("TEMP"), QStringLiteral("e5"), QStringLiteral("e8"),
            QStringLiteral("e7"), QStringLiteral("e11") }));
    EXPECT_EQ(model.entries()[2], edited);
    EXPECT_EQ(model.entries()[3].notes, u"Changed on the web");
    EXPECT_EQ(model.entries()[5].runningSince, t0.addSecs(-60));
    ASSERT_EQ(model.catalog().projects.size(), 1);
    EXPECT_EQ(model.catalog().projects[0].tasks.size(), 1);
    EXPECT_EQ(model.running()->key, u"e11");
    // e11's timer started 60 s ago with no earlier hours, which shows as 0:01.
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:01"));
    endTurn();
    EXPECT_EQ(m_services.state->stored(), snapshot());

    // The window: 14 days back to tomorrow, for the signed-in user; then the running entries.
    QStringList asked;
    for (const HTTPRequest& request : m_services.transport->requests()) {
        const QUrlQuery query(request.url);
        asked.append(ScriptedServer::route(request) + u' ' + query.toString());
    }
    // From 2025-11-19, 14 days back gives from=2025-11-05, and tomorrow gives to=2025-11-20. The
    // user and company reads carry no query.
    EXPECT_EQ(asked,
        (QStringList { QStringLiteral("me "), QStringLiteral("company "),
            QStringLiteral("entries from=2025-11-05&page=1&per_page=2000&to=2025-11-20&user_id=7"),
            QStringLiteral("running is_running=true&page=1&per_page=2000&user_id=7"),
            QStringLiteral("assignments page=1&per_page=2000") }));
}

TEST_F(Refresh, AsksForUserAndCompanyAtOnceAndRunsOneRefreshAtATime)
{
    m_services.transport->setHolding(true);
    saveState({});
    AppModel& model = makeModel(true);
    launch();
    // Two requests held before either is answered shows that the user and company reads go out
    // together, not one after the other.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 2; }));
    EXPECT_EQ(ScriptedServer::route(m_services.transport->heldRequests()[0]), u"me");
    EXPECT_EQ(ScriptedServer::route(m_services.transport->heldRequests()[1]), u"company");

    // Opening the popover while the refresh waits starts nothing.
    model.appeared();
    pump(20ms);
    // Still two requests: an unforced refresh while one is in flight starts nothing.
    EXPECT_EQ(m_services.transport->requests().size(), 2);

    m_services.transport->setHolding(false);
    m_services.transport->releaseAll();
    ASSERT_TRUE(waitUntil([&] { return server.answered.value(QStringLiteral("assignments")) == 1; }));
    EXPECT_EQ(model.profile(), jane);
    // Five requests in all: user, company, window, running and assignments.
    EXPECT_EQ(m_services.transport->requests().size(), 5);
}

TEST_F(Refresh, AnUnforcedRefreshWaitsFifteenSecondsAfterTheLastSuccessOnly)
{
    AppModel& model = launchReady();
    EXPECT_FALSE(refreshOnOpening(14999ms));
    EXPECT_TRUE(refreshOnOpening(1ms)); // 15 s after the launch's refresh

    // A failed refresh neither counts nor restarts the 15 s.
    server.answers.insert(QStringLiteral("me"), noAnswer());
    // A full 15 s after the last success, this refresh runs and fails with no route.
    EXPECT_TRUE(refreshOnOpening(15s));
    EXPECT_EQ(model.syncStatus(), SyncStatus::Offline);
    // Only 1 s later it runs again, because the failure did not reset the time of the last
    // success.
    EXPECT_TRUE(refreshOnOpening(1s));

    // Back: the account's new settings arrive and the status is idle again.
    server.answers.clear();
    server.company = R"({"name":"Acme"})";
    EXPECT_TRUE(refreshOnOpening(1s));
    EXPECT_EQ(model.syncStatus(), SyncStatus::Idle);
    // The company body holds only a name, so the other two fields come out as Monday and false.
    EXPECT_EQ(model.account(), (AccountInfo { QStringLiteral("Acme"), QStringLiteral("Monday"), false }));
    EXPECT_FALSE(refreshOnOpening(14s));
    // The clock set back: still too soon.
    EXPECT_FALSE(refreshOnOpening(-60s));
}

TEST_F(Refresh, ReactsToEachFailureByItsKind)
{
    const struct {
        const char* route;
        FakeTransport::Outcome outcome;
        std::optional<QString> banner;
        SyncStatus status;
        bool userTaken;
    } cases[] = {
        { "me", noAnswer(), std::nullopt, SyncStatus::Offline, false },
        // The user alone tells whose queue this is.
        { "company", refusal(500, "Down for maintenance."), QStringLiteral("Down for maintenance."), SyncStatus::Idle,
            true },
        { "entries", refusal(403, "Not yours."), QStringLiteral("Not yours."), SyncStatus::Idle, true },
        { "entries", refusal(422, "Bad dates."), QStringLiteral("Bad dates."), SyncStatus::Idle, true },
        { "running", FakeTransport::json(200, "{\"time_entries\":7}"),
            QStringLiteral("Quillmoor sent an answer this app doesn't understand. Update Quillmoor."), SyncStatus::Idle,
            true },
        { "running", refusal(429, "Slow down."), QStringLiteral("Slow down."), SyncStatus::Idle, true },
    };
    // Each case starts from a new model with cleared counts, so only its one route fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        m_model.reset();
        server.answered.clear();
        server.answers = { { QString::fromLatin1(c.route), c.outcome } };
        const QList<LocalEntry> local { entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now()) };
        PersistedState state;
        state.entries = local;
        saveState(state);
        // The answers come after the sync engine's first report, as they would over a network.
        m_services.transport->setHolding(true);
        AppModel& model = makeModel(true);
        launch();
        ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 2; }));
        pump(10ms);
        m_services.transport->setHolding(false);
        m_services.transport->releaseAll();
        ASSERT_TRUE(waitUntil([&] { return server.answered.value(QString::fromLatin1(c.route)) == 1; }));
        pump(10ms);

        // A missing network shows no banner and makes the status Offline. An HTTP refusal or an
        // unreadable body shows an error banner and leaves the status Idle.
        EXPECT_EQ(model.banner() ? std::optional(model.banner()->text) : std::nullopt, c.banner);
        EXPECT_TRUE(!model.banner() || model.banner()->isError);
        EXPECT_EQ(model.syncStatus(), c.status);
        // Steps before the failure stand; nothing after it happens.
        EXPECT_EQ(model.profile().has_value(), c.userTaken);
        EXPECT_EQ(model.entries(), local);
        // No case reaches assignments, because the refresh stops at its first failure.
        EXPECT_EQ(server.answered.value(QStringLiteral("assignments")), 0);
        // Every failure kind here leaves the model in Ready, not signed out.
        EXPECT_EQ(model.phase(), Phase::Ready);
    }
}

TEST_F(Refresh, ChangesGoOutOnceTheUserIsNamedWhateverTheCompanyRead)
{
    // Jane's change waits; the service names her at once but its company read keeps failing.
    PersistedState state;
    state.profile = jane;
    const LocalEntry stopped = entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now());
    state.entries = { stopped };
    // A waiting notes update for e5 that the engine may send at once.
    state.queue = { Op::make(5, OpAction::update({ EntryField::Notes }), now()) };
    server.answers.insert(QStringLiteral("company"), refusal(503, "Down for maintenance."));
    QStringList writes;
    server.others = [&](const HTTPRequest& request) -> FakeTransport::Outcome {
        writes.append(QString::fromLatin1(request.method) + u' ' + request.url.path());
        return FakeTransport::json(200, serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, now()).toJson());
    };
    saveState(state);
    AppModel& model = makeModel(true);
    launch();
    // The outbox empties even though the company read fails: the waiting change goes out once the
    // user read has named Jane.
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty(); }));
    // Exactly one write, the PATCH of entry 5, and no refresh reads past the failure.
    EXPECT_EQ(writes, QStringList { QStringLiteral("PATCH /v2/time_entries/5") });
    EXPECT_EQ(server.answered.value(QStringLiteral("assignments")), 0);
}

TEST_F(Refresh, ProjectAssignmentsNotFoundTakesTheCatalogFromTheEntries)
{
    // A 404 for assignments is not shown as an error; the test expects the catalog to be built
    // from the entries instead.
    server.answers.insert(QStringLiteral("assignments"), refusal(404, "No assignments here."));
    TimeEntryDTO other = serverEntry(5, QStringLiteral("2025-11-18"), 30, 300, now());
    server.listed = { serverEntry(4, QStringLiteral("2025-11-17"), 10, 100, now().addDays(-1)), other };
    AppModel& model = launchReady();

    EXPECT_EQ(model.catalog(), CatalogBuilders::fromEntries(model.entries()));
    ASSERT_EQ(model.catalog().projects.size(), 2);
    // Entry 5 was created now and entry 4 a day earlier, so project 30 comes before project 10.
    EXPECT_EQ(model.catalog().projects[0].id, 30); // the newest entry's project first
    EXPECT_FALSE(model.banner());
    endTurn();
    EXPECT_EQ(m_services.state->stored(), snapshot());
    // It counts as a success for the 15 s rule.
    EXPECT_FALSE(refreshOnOpening(10s));
}

TEST_F(Refresh, AFailureAfterTheMergeKeepsTheEntriesUnsavedAndTheLastRefreshUnchanged)
{
    AppModel& model = launchReady();
    endTurn();
    const PersistedState savedBefore = *m_services.state->stored();

    // Assignments are read last, so this failure comes after the window has already merged.
    server.answers.insert(QStringLiteral("assignments"), refusal(500, "Try later."));
    server.listed = { serverEntry(4, QStringLiteral("2025-11-19"), 10, 100, now()) };
    EXPECT_TRUE(refreshOnOpening(20s));
    // The merged list is shown at once even though the refresh failed.
    EXPECT_EQ(keys(model.entries()), QStringList { QStringLiteral("e4") });
    EXPECT_EQ(model.banner()->text, u"Try later.");
    endTurn();
    // The store still holds the state saved before this refresh, so the merge was never written.
    EXPECT_EQ(m_services.state->stored(), savedBefore);
    // The failure did not count: the next opening refreshes again at once.
    EXPECT_TRUE(refreshOnOpening(1s));
}

TEST_F(Refresh, ASignInTheServerEndedSignsOutKeepingLocalData)
{
    const struct {
        QByteArray refreshAnswer;
        int status;
        bool clientIdCleared;
    } cases[] = {
        { R"({"error":"invalid_grant","error_description":"Gone."})", 400, false },
        { R"({"error":"invalid_client","error_description":"Who?"})", 401, true },
    };
    for (const auto& c : cases) {
        m_model.reset();
        storeCredentials(m_services.credentials());
        // A client id is saved first so that clearing it can be seen.
        m_services.clientIds->save(QStringLiteral("client-1"));
        server.answered.clear();
        // Every REST request refused; the token refresh that follows refused too.
        server.answers = { { QStringLiteral("me"), refusal(401, "Unauthorized") },
            { QStringLiteral("refresh"), FakeTransport::json(c.status, c.refreshAnswer) } };
        PersistedState state;
        state.entries = { entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now()) };
        // A waiting delete, retrying only in 60 s, whose survival shows that signing out keeps the
        // queue.
        state.queue = { Op { QStringLiteral("op-1"), 5, OpAction::remove(), 1, now().addSecs(60), now(), false } };
        saveState(state);
        AppModel& model = makeModel(true);
        launch();
        ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));

        EXPECT_EQ(model.signInError(),
            QStringLiteral("Your Quillmoor sign-in ended. Sign in again: changes made on this computer are kept."));
        EXPECT_EQ(model.entries(), state.entries);
        EXPECT_EQ(model.outbox(), state.queue);
        endTurn();
        EXPECT_EQ(m_services.state->stored()->entries, state.entries);
        EXPECT_EQ(m_services.state->stored()->queue, state.queue);
        // The tokens are removed in both cases. Only invalid_client also clears the saved client
        // id, as clientIdCleared sets.
        EXPECT_FALSE(m_services.tokens->stored());
        EXPECT_EQ(m_services.clientIds->load().has_value(), !c.clientIdCleared);
        EXPECT_FALSE(model.banner());
    }
}

TEST_F(Refresh, AnswersOfTheEndedSignInNeverReachTheNextOne)
{
    // The old account's answers wait while the user signs out and signs in to another account.
    m_services.transport->setHolding(true);
    m_services.clientIds->save(QStringLiteral("client-1"));
    const QDateTime t0 = now();
    server.listed = { serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, t0) };
    // Only requests carrying the new account's token get Ada and entry 6. All others fall through
    // to the scripted server's defaults, which name Jane.
    server.first = [&](const HTTPRequest& request) -> std::optional<FakeTransport::Outcome> {
        const bool newAccount = request.header("Authorization") == "Bearer access-2";
        const QString route = ScriptedServer::route(request);
        if (newAccount && route == u"me")
            return FakeTransport::json(
                200, R"({"id":8,"first_name":"Ada","last_name":"King","email":"ada@example.com"})");
        if (newAccount && route == u"entries")
            return FakeTransport::json(
                200, ScriptedServer::page({ serverEntry(6, QStringLiteral("2025-11-19"), 10, 100, t0) }));
        return std::nullopt;
    };
    const auto isOld = [](const HTTPRequest& request) { return request.header("Authorization") == "Bearer access-1"; };
    const auto isToken = [](const HTTPRequest& request) { return request.url.path().endsWith(u"/oauth/token"); };

    saveState({});
    AppModel& model = makeModel(true);
    launch();
    // The old account's user and company reads wait unanswered.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 2; }));

    model.signOut();
    // Sign-out's token request is the third held request; releasing only that one completes the
    // sign-out while the old reads keep waiting.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 3; }));
    m_services.transport->releaseFirst(isToken);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::SignedOut; }));

    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    // The state sent in the opened sign-in URL is passed back in the callback, so the model
    // accepts the code.
    const QString stateSent = QUrlQuery(m_services.opened->last()).queryItemValue(QStringLiteral("state"));
    model.handleOpenURL(QUrl(QStringLiteral("quillmoor://oauth/callback?code=abc&state=") + stateSent));
    // The code exchange is held as the third request, beside the two old reads, until it is
    // released.
    ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() == 3; }));
    m_services.transport->releaseFirst(isToken);
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::Ready; }));

    // The new account's refresh completes first, then the old answers arrive.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(waitUntil([&] { return m_services.transport->heldCount() >= 3; })) << i;
        m_services.transport->releaseFirst([&](const HTTPRequest& request) { return !isOld(request); });
    }
    ASSERT_TRUE(waitUntil([&] { return server.answered.value(QStringLiteral("assignments")) == 1; }));
    // Only now do the old account's answers arrive.
    m_services.transport->releaseAll();
    pump(20ms);

    EXPECT_EQ(model.profile()->firstName, u"Ada");
    EXPECT_EQ(keys(model.entries()), QStringList { QStringLiteral("e6") });
    // No save at any point held Jane's profile, so the old answers never reached the model's
    // state.
    for (const PersistedState& saved : m_services.state->saves())
        EXPECT_FALSE(saved.profile && saved.profile->firstName == u"Jane");
    // The old refresh asked for nothing after the user and the company.
    int oldRequests = 0;
    for (const HTTPRequest& request : m_services.transport->requests())
        oldRequests += isOld(request) ? 1 : 0;
    // Just the old user and company reads: the old refresh asked for nothing after they were
    // answered.
    EXPECT_EQ(oldRequests, 2);
}

TEST_F(Refresh, OfflineEndsWithTheFirstEvidenceThatTheNetworkWorks)
{
    const struct {
        const char* evidence;
        bool pathComesUp;
        std::chrono::seconds later; // before the popover opens again
    } cases[] = {
        { "a network path comes up", true, 0s },
        { "a refresh is answered", false, 20s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.evidence);
        m_model.reset();
        server.answered.clear();
        // Every write finds no network.
        server.others = [](const HTTPRequest&) { return noAnswer(); };
        AppModel& model = launchReady();
        model.startTimer(PairOption { 10, 100, QStringLiteral("Project 10"), QStringLiteral("Client 1"),
                             QStringLiteral("Task 100") },
            QString());
        // The timer's create fails to send, which sets the status to Offline.
        ASSERT_TRUE(waitUntil([&] { return model.syncStatus() == SyncStatus::Offline; }));
        // Thrown away before it ever reached the server: nothing is left to send.
        model.discard(*model.running());
        ASSERT_TRUE(model.outbox().isEmpty());

        if (c.pathComesUp)
            m_services.reachability->report(true);
        // When the network path comes up, Offline ends without a refresh, and 0 s after launch is
        // too soon anyway. In the other case, 20 s later the refresh runs and its answer ends
        // Offline.
        EXPECT_TRUE(refreshOnOpening(c.later) == !c.pathComesUp);
        pump(20ms);
        EXPECT_EQ(model.syncStatus(), SyncStatus::Idle);
    }
}
