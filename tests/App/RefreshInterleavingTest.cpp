#include "ReadyModel.h"
#include "ScriptedServer.h"
#include "support/RecordIds.h"

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// A signed-in model whose launch refresh and sync writes all wait: the test answers each read of
// the refresh and each write in the order the case is about. Reads are answered by the script.
class RefreshInterleaving : public ReadyModelTest {
protected:
    RefreshInterleaving() { server.install(*m_services.transport); }

    // Lets the refresh's waiting read of `route` go and waits until its answer is taken in.
    void answerRead(const char* route)
    {
        const QString name = QString::fromLatin1(route);
        const int before = server.answered.value(name);
        ASSERT_TRUE(m_services.transport->releaseFirst(
            [&](const HTTPRequest& request) { return ScriptedServer::route(request) == name; }));
        ASSERT_TRUE(waitUntil([&] { return server.answered.value(name) == before + 1; }));
        letSyncRun();
    }

    // The write on its way is answered with `outcome` and its result is taken in.
    void answerWriteAndSettle(FakeTransport::Outcome outcome)
    {
        ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));
        const qsizetype queued = m_model->outbox().size();
        answerWrite(std::move(outcome));
        ASSERT_TRUE(waitUntil([&] { return m_model->outbox().size() < queued; }));
        letSyncRun();
    }

    // The rest of the refresh after the window's list: the running entries and the catalog.
    void answerRestOfRefresh()
    {
        answerRead("running");
        answerRead("assignments");
    }

    static TimeEntryDTO onServer(const LocalEntry& local, qint64 id)
    {
        TimeEntryDTO dto = serverEntry(
            id, local.spentDate, local.projectId, local.taskId, local.createdAt, double(local.seconds) / 3600);
        dto.isRunning = local.isRunning();
        dto.timerStartedAt = local.segmentStart;
        return dto;
    }

    QStringList runningKeys() const
    {
        QStringList result;
        for (const LocalEntry& e : m_model->entries()) {
            if (e.isRunning())
                result.append(e.key);
        }
        return result;
    }

    // A refresh with nothing in between: the next launch's, from the state saved now.
    void refreshAgain()
    {
        m_model.reset();
        makeModel(false);
        launch();
        letSyncRun();
        for (const char* route : { "me", "company", "entries", "running", "assignments" })
            answerRead(route);
    }

    ScriptedServer server;
    const QDateTime t0 = now();
};

} // namespace

TEST_F(RefreshInterleaving, AStopAnsweredBetweenTheReadsStaysAStop)
{
    const LocalEntry x = entry(QStringLiteral("X"), 5, today, 10, 100, t0.addSecs(-3600), 600, t0.addSecs(-1200));
    AppModel& model = ready({ x });
    TimeEntryDTO listedRunning = onServer(x, 5);
    listedRunning.hours = 0.3;
    server.listed = { listedRunning };
    answerRead("me");
    answerRead("company");
    answerRead("entries");

    m_services.clock.advance(30s);
    model.stopTimer();
    const LocalEntry stoppedHere = model.entries().first();
    TimeEntryDTO stopped = onServer(stoppedHere, 5);
    answerWriteAndSettle(FakeTransport::json(200, stopped.toJson()));
    ASSERT_TRUE(model.outbox().isEmpty());

    server.running = {};
    answerRestOfRefresh();
    EXPECT_EQ(model.entries(), QList<LocalEntry> { stoppedHere });
    EXPECT_FALSE(model.running());
    EXPECT_FALSE(model.menuBarText());
    EXPECT_TRUE(savedAsShown());
}

TEST_F(RefreshInterleaving, AnEntryCreatedBetweenTheReadsStaysWithItsKey)
{
    // Made offline: its create is sent again at launch and answered while the refresh reads.
    const LocalEntry offline = entry(QStringLiteral("MADE-OFFLINE"), -1, today, 10, 100, t0.addSecs(-60), 1800);
    AppModel& model = ready({ offline }, true, { Op::make(-1, OpAction::create(offline.key, false), t0.addSecs(-60)) });
    answerRead("me");
    answerRead("company");
    server.listed = {};
    answerRead("entries");
    answerWriteAndSettle(created(offline, 42));

    answerRestOfRefresh();
    ASSERT_EQ(keys(model.entries()), QStringList { offline.key });
    EXPECT_EQ(model.entries()[0].id, 42);
    EXPECT_EQ(model.todayTotal(now()), 1800);
    EXPECT_TRUE(savedAsShown());

    // The next refresh finds it on the server and keeps the key it was made with.
    server.listed = { onServer(offline, 42) };
    refreshAgain();
    EXPECT_EQ(keys(m_model->entries()), QStringList { offline.key });
}

TEST_F(RefreshInterleaving, AnEntryDeletedBetweenTheReadsStaysGone)
{
    const LocalEntry doomed = entry(QStringLiteral("e7"), 7, today, 10, 100, t0.addSecs(-600));
    AppModel& model = ready({ doomed });
    server.listed = { onServer(doomed, 7) };
    answerRead("me");
    answerRead("company");
    answerRead("entries");

    model.discard(doomed);
    answerWriteAndSettle(FakeTransport::json(200, "{}"));
    answerRestOfRefresh();
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(savedAsShown());
}

TEST_F(RefreshInterleaving, ATimerStartedBetweenTheReadsIsTheOnlyOneRunning)
{
    // The timer was started while signed out; the server still runs one started on the web, which
    // the create stops there once it arrives, just after the list was read.
    const LocalEntry started
        = entry(QStringLiteral("STARTED"), -1, today, 10, 100, t0.addSecs(-120), 0, t0.addSecs(-120));
    AppModel& model = ready({ started }, true, { Op::make(-1, OpAction::create(started.key, true), t0.addSecs(-120)) });
    TimeEntryDTO onTheWeb = serverEntry(8, today, 20, 200, t0.addSecs(-7200), 0.5);
    onTheWeb.isRunning = true;
    onTheWeb.timerStartedAt = t0.addSecs(-1800);
    server.listed = { onTheWeb };
    answerRead("me");
    answerRead("company");
    answerRead("entries");
    answerWriteAndSettle(created(started, 43));

    server.running = { onServer(started, 43) };
    answerRestOfRefresh();
    EXPECT_EQ(runningKeys(), QStringList { started.key });
    EXPECT_EQ(keys(model.entries()), (QStringList { started.key, QStringLiteral("e8") }));
    EXPECT_TRUE(savedAsShown());
}
