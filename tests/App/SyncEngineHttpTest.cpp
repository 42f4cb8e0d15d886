#include "App/SyncEngine.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/NetworkTransport.h"
#include "fakeservice/FakeService.h"
#include "support/FakeSyncHost.h"
#include "support/ManualScheduler.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("token-rw");

// The engine with the production REST client and transport, talking to the fake service on
// loopback. The engine's time and the service's move together, and only when the test says so.
class SyncOverHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        service = std::make_unique<test::FakeService>(test::FakeState::demo());
        service->start();
        service->grantToken(token, { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") });
        syncServiceClock();

        transport = std::make_shared<NetworkTransport>();
        Credentials credentials;
        credentials.accessToken = token;
        credentials.expiresAt = clock.now().addDays(1);
        credentials.scope = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") };
        credentials.clientId = QStringLiteral("test-client");
        OAuthConfig config;
        config.issuer = service->baseUrl();
        auth = std::make_unique<AuthSession>(
            std::make_shared<InMemoryTokenStore>(credentials), OAuthClient { config, transport }, clock.clock());
        api = std::make_unique<APIClient>(service->baseUrl(), auth.get(), transport);
        engine = std::make_unique<SyncEngine>(*api, clock.clock(), scheduler, [] { return 0.5; });
        engine->setHost(&host);
    }

    void syncServiceClock()
    {
        service->withState([this](test::FakeState& state) { state.fixedNow = clock.now(); });
    }

    // Starts the drains posted so far and waits until they are done.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(test::waitUntil([this] { return !engine->isDraining(); }, 20s));
    }

    void advance(std::chrono::milliseconds by)
    {
        scheduler.advance(by);
        syncServiceClock();
        settle();
    }

    LocalEntry& addEntry(qint64 id, qint64 seconds, const QString& notes)
    {
        LocalEntry entry;
        entry.key = id > 0 ? LocalEntry::serverKey(id) : LocalEntry::newLocalKey();
        entry.id = id;
        entry.spentDate = QStringLiteral("2025-11-19");
        entry.projectId = 401;
        entry.taskId = 301;
        entry.notes = notes;
        entry.seconds = seconds;
        entry.createdAt = clock.now();
        host.entries.append(entry);
        return host.entries.last();
    }

    void queue(qint64 entryId, OpAction action) { host.ops.append(Op::make(entryId, std::move(action), clock.now())); }

    // "METHOD path status" of every request the service answered, in order.
    QStringList log() const
    {
        QStringList lines;
        for (const test::FakeRequest& request : service->requests())
            lines.append(
                QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(request.method), request.path).arg(request.status));
        return lines;
    }

    test::TestClock clock;
    test::ManualScheduler scheduler { clock };
    test::FakeSyncHost host;
    std::unique_ptr<test::FakeService> service;
    std::shared_ptr<NetworkTransport> transport;
    std::unique_ptr<AuthSession> auth;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<SyncEngine> engine;
};

test::FakeFault busy(int status, const QByteArray& retryAfter)
{
    test::FakeFault fault;
    fault.status = status;
    fault.headers = { { QByteArray("Retry-After"), retryAfter } };
    fault.body = R"({"message":"Slow down."})";
    return fault;
}

} // namespace

TEST_F(SyncOverHttp, DrainsMixedOperationsThroughABurstOfRefusalsWithNothingLostOrSentTwice)
{
    const QDateTime t0 = clock.now();
    service->withState([&](test::FakeState& state) {
        test::FakeEntry running = state.entries[0];
        running.id = 1003;
        running.hoursBeforeRun = 0;
        running.timerStartedAt = t0.addSecs(-3600);
        test::FakeEntry stopped = state.entries[0];
        stopped.id = 1004;
        stopped.hoursBeforeRun = 0.25;
        state.entries.append(running);
        state.entries.append(stopped);
    });

    // What a model would have queued while offline: a stopped entry made here and then edited, a
    // timer started here and stopped after its create went out, and changes of server entries.
    const QString keyA = addEntry(-1, 1800, QStringLiteral("Offline work, reviewed")).key;
    const QString keyB = addEntry(-2, 20, QString()).key;
    addEntry(1001, 9000, QStringLiteral("Wireframes v2"));
    addEntry(1002, 4500, QString());
    // 1004 runs again here: its restart is the timer that runs.
    LocalEntry& restarted = addEntry(1004, 900, QString());
    restarted.runningSince = t0.addSecs(-900);
    restarted.segmentStart = t0;
    queue(-1, OpAction::create(keyA, false));
    queue(-1, OpAction::update({ EntryField::Notes }));
    queue(1001, OpAction::update({ EntryField::Notes }));
    queue(1002, OpAction::remove());
    queue(1003, OpAction::stop());
    queue(-2, OpAction::create(keyB, true));
    queue(-2, OpAction::stop());
    queue(1004, OpAction::restart());

    service->failNext(QStringLiteral("POST /v2/time_entries"), busy(503, "30"), 2);
    service->failNext(QStringLiteral("PATCH /v2/time_entries/{id}"), busy(429, "10"));

    engine->kick();
    settle();
    // The refused operations wait as long as the server asked; the others went ahead, except the
    // restart of 1004, the timer that runs here: it waits for B's start, stopped since.
    EXPECT_EQ(scheduler.nextDue(), t0.addSecs(10));
    EXPECT_EQ(host.ops.size(), 6);
    advance(10s);
    EXPECT_EQ(scheduler.nextDue(), t0.addSecs(30));
    advance(20s);

    EXPECT_EQ(log(),
        (QStringList {
            "POST /v2/time_entries 503",
            "PATCH /v2/time_entries/1001 429",
            "DELETE /v2/time_entries/1002 200",
            "PATCH /v2/time_entries/1003/stop 200",
            "POST /v2/time_entries 503",
            "PATCH /v2/time_entries/1001 200",
            "POST /v2/time_entries 201",
            "PATCH /v2/time_entries/2001 200",
            // B no longer runs here: it is created stopped, so that it stops nothing on the
            // service, and its stop finds it so.
            "POST /v2/time_entries 201",
            "PATCH /v2/time_entries/2002/stop 422",
            "GET /v2/time_entries/2002 200",
            "PATCH /v2/time_entries/1004/restart 200",
        }));
    EXPECT_TRUE(host.ops.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(host.statuses.last(), SyncStatus::Idle);
    EXPECT_EQ(host.byKey(keyA)->id, 2001);
    EXPECT_EQ(host.byKey(keyB)->id, 2002);
    EXPECT_EQ(host.entry(1002), std::nullopt);

    service->withState([&](test::FakeState& state) {
        QList<qint64> ids;
        for (const test::FakeEntry& entry : std::as_const(state.entries))
            ids.append(entry.id);
        EXPECT_EQ(ids, (QList<qint64> { 1001, 1003, 1004, 2001, 2002 }));
        EXPECT_EQ(state.entry(1001)->notes, QStringLiteral("Wireframes v2"));
        EXPECT_FALSE(state.entry(1003)->isRunning());
        EXPECT_DOUBLE_EQ(state.entry(1003)->hoursBeforeRun, 1.0);
        // Restarted after B's timer started and stopped, so the service left it running, as here.
        EXPECT_TRUE(state.entry(1004)->isRunning());
        EXPECT_DOUBLE_EQ(state.entry(1004)->hoursBeforeRun, 0.25);
        const test::FakeEntry* a = state.entry(2001);
        EXPECT_EQ(a->notes, QStringLiteral("Offline work, reviewed"));
        EXPECT_DOUBLE_EQ(a->hoursBeforeRun, 0.5);
        EXPECT_FALSE(a->isRunning());
        const test::FakeEntry* b = state.entry(2002);
        EXPECT_FALSE(b->isRunning());
        EXPECT_EQ(b->notes, std::nullopt);
    });
}

TEST_F(SyncOverHttp, ACreateAnsweredAfterItsEntryWasDiscardedIsDeletedOnTheService)
{
    const QString key = addEntry(-1, 0, QStringLiteral("Oops")).key;
    host.entries.last().runningSince = clock.now();
    queue(-1, OpAction::create(key, true));
    test::FakeFault slow;
    slow.delay = 300ms;
    service->failNext(QStringLiteral("POST /v2/time_entries"), slow);

    engine->kick();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(host.ops[0].inflight);
    ASSERT_EQ(engine->sendingEntryId(), -1);
    host.discard(-1, clock.now());
    engine->kick();
    settle();

    EXPECT_EQ(log(), (QStringList { "POST /v2/time_entries 201", "DELETE /v2/time_entries/2001 200" }));
    EXPECT_TRUE(host.ops.isEmpty());
    service->withState([](test::FakeState& state) { EXPECT_EQ(state.entry(2001), nullptr); });
}
