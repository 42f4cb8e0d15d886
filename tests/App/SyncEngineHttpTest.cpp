#include "App/LostAnswers.h"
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
        api = std::make_unique<APIClient>(service->baseUrl(), auth.get(), transport, clock.clock());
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

namespace {

// A create on its way whose answer or request goes astray, and the lookup that runs before it goes
// out again.
template <typename Case> class LostCreateOverHttp : public SyncOverHttp, public ::testing::WithParamInterface<Case> {
protected:
    // A stopped entry of half an hour, or a timer running since now, with its create queued.
    QString queueCreate(bool timer, const QString& notes)
    {
        LocalEntry& made = addEntry(-1, timer ? 0 : 1800, notes);
        if (timer) {
            made.runningSince = clock.now();
            made.segmentStart = clock.now();
        }
        queue(-1, OpAction::create(made.key, timer));
        return made.key;
    }

    // The create's first attempt meets `fault`, which leaves it unanswered.
    void firstAttempt(test::FakeFault fault)
    {
        service->failNext(QStringLiteral("POST /v2/time_entries"), fault);
        engine->kick();
        settle();
        ASSERT_EQ(host.ops.size(), 1);
        ASSERT_TRUE(host.ops[0].isUnanswered());
    }

    // Lets the backed-off create go.
    void retry()
    {
        if (const std::optional<QDateTime> due = scheduler.nextDue(); due && *due > clock.now())
            advance(std::chrono::milliseconds(clock.now().msecsTo(*due)));
        engine->retryNow();
        settle();
    }

    // The service's entries as "id:notes:running".
    QStringList served() const
    {
        return service->withState([](test::FakeState& state) {
            QStringList out;
            for (const test::FakeEntry& e : std::as_const(state.entries))
                out.append(QStringLiteral("%1:%2:%3")
                               .arg(e.id)
                               .arg(e.notes.value_or(QString()))
                               .arg(e.isRunning() ? QStringLiteral("running") : QStringLiteral("stopped")));
            return out;
        });
    }

    static test::FakeFault delivered(test::FakeDelivery delivery)
    {
        test::FakeFault fault;
        fault.delivery = delivery;
        return fault;
    }
};

// The request of a create is lost before the service sees it, and another client of the account
// makes an entry just like it (a running timer needs no notes to be alike). Made after the create's
// last attempt could have been carried out, it is that client's: the create goes out again and
// the user's entry is on the service beside it.
struct LostRequestCase {
    const char* name;
    bool timer;
    qint64 madeAfter; // seconds after the create's request went out
};

void PrintTo(const LostRequestCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr qint64 windowEnd = TimeEntriesAPI::requestDeadline.count() + LostAnswers::measuredMarginSeconds;

using LostRequestOverHttp = LostCreateOverHttp<LostRequestCase>;

TEST_P(LostRequestOverHttp, TakesNoEntryAlikeMadeElsewhereAfterItsWindow)
{
    const LostRequestCase& c = GetParam();
    const QString notes = c.timer ? QString() : QStringLiteral("Review");
    const QString key = queueCreate(c.timer, notes);
    test::FakeDelivery lost;
    lost.cut = test::FakeDelivery::Cut::RequestLost;
    firstAttempt(delivered(lost));

    // Offline until the other client has made its entry.
    host.mayGo = false;
    advance(std::chrono::seconds(c.madeAfter));
    const qint64 elsewhere = service->withState([&](test::FakeState& state) {
        test::FakeEntry alike = state.entries[0];
        alike.id = state.newId();
        alike.spentDate = QStringLiteral("2025-11-19");
        alike.project = { 401, QStringLiteral("Website relaunch") };
        alike.task = { 301, QStringLiteral("Design") };
        alike.notes = c.timer ? std::nullopt : std::optional(notes);
        alike.hoursBeforeRun = c.timer ? 0 : 0.5;
        alike.timerStartedAt = c.timer ? std::optional(state.now()) : std::nullopt;
        alike.createdAt = state.now();
        state.entries.append(alike);
        return alike.id;
    });
    host.mayGo = true;
    retry();

    QStringList expected { "POST /v2/time_entries 0", "GET /v2/time_entries 200", "POST /v2/time_entries 201" };
    ASSERT_TRUE(host.byKey(key));
    // The service started the timer when the create came, later than here: the local start is sent.
    if (c.timer)
        expected.append(QStringLiteral("PATCH /v2/time_entries/%1 200").arg(host.byKey(key)->id));
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(host.ops.isEmpty());
    EXPECT_GT(host.byKey(key)->id, 0);
    EXPECT_NE(host.byKey(key)->id, elsewhere);
    const QStringList there = served();
    EXPECT_TRUE(there.contains(QStringLiteral("%1:%2:%3")
                                   .arg(host.byKey(key)->id)
                                   .arg(notes, c.timer ? QStringLiteral("running") : QStringLiteral("stopped"))))
        << there.join(u' ').toStdString();
    EXPECT_EQ(there.filter(QStringLiteral("%1:").arg(elsewhere)).size(), 1);
}

// The request of a create is lost before the service sees it, and another client of the account
// makes an entry just like it (a running timer needs no notes to be alike). Made after the create's
// last attempt could have been carried out, it is that client's: the create goes out again and
// the user's entry is on the service beside it.
INSTANTIATE_TEST_SUITE_P(LostCreates, LostRequestOverHttp,
    ::testing::Values(LostRequestCase { "AStoppedEntryASecondAfterTheWindow", false, windowEnd + 1 },
        LostRequestCase { "AStoppedEntryTenMinutesLater", false, 600 },
        LostRequestCase { "ARunningTimerASecondAfterTheWindow", true, windowEnd + 1 },
        LostRequestCase { "ARunningTimerTenMinutesLater", true, 600 }),
    [](const ::testing::TestParamInfo<LostRequestCase>& info) { return std::string(info.param.name); });

using SkewedClockOverHttp = LostCreateOverHttp<qint64>;

TEST_P(SkewedClockOverHttp, ALostAnswerIsFoundWhateverTheServicesClockSays)
{
    service->withState([&](test::FakeState& state) { state.clockOffsetSeconds = GetParam(); });
    const QString key = queueCreate(false, QStringLiteral("Review"));
    test::FakeDelivery lost;
    lost.cut = test::FakeDelivery::Cut::BeforeAnswer;
    firstAttempt(delivered(lost));
    retry();

    EXPECT_EQ(log(), (QStringList { "POST /v2/time_entries 201", "GET /v2/time_entries 200" }));
    EXPECT_TRUE(host.ops.isEmpty());
    ASSERT_TRUE(host.byKey(key));
    EXPECT_EQ(host.byKey(key)->id, 2001);
    EXPECT_EQ(served().filter(QStringLiteral(":Review:")).size(), 1);
}

// The computer's clock runs ahead of the service's (negative: the service is behind) or behind it,
// by seconds; the answer of a create the service made is lost. The lookup reads the service's
// creation time in the service's own time, measured from the date of its answers, and the create
// is not sent again.
INSTANTIATE_TEST_SUITE_P(LostCreates, SkewedClockOverHttp, ::testing::Values(-120, -30, -11, -5, 5, 11, 30, 120),
    [](const ::testing::TestParamInfo<qint64>& info) {
        return (info.param < 0 ? "Behind" : "Ahead") + std::to_string(std::abs(info.param)) + "s";
    });

struct GatewayCase {
    int status;
    bool handled; // by the service, behind the gateway
    QStringList log;
};

void PrintTo(const GatewayCase& c, std::ostream* out)
{
    *out << c.status;
}

using GatewayOverHttp = LostCreateOverHttp<GatewayCase>;

TEST_P(GatewayOverHttp, AnswersACreate)
{
    const GatewayCase& c = GetParam();
    const QString key = queueCreate(false, QStringLiteral("Review"));
    test::FakeFault fault;
    if (c.handled)
        fault.delivery.gatewayStatus = c.status;
    else
        fault.status = c.status;
    service->failNext(QStringLiteral("POST /v2/time_entries"), fault);
    engine->kick();
    settle();
    ASSERT_EQ(host.ops.size(), 1);
    EXPECT_EQ(host.ops[0].isUnanswered(), c.handled);
    retry();

    EXPECT_EQ(log(), c.log);
    EXPECT_TRUE(host.ops.isEmpty());
    EXPECT_EQ(host.byKey(key)->id, 2001);
    EXPECT_EQ(served().filter(QStringLiteral(":Review:")).size(), 1);
}

// A gateway in front of the service answers 502 or 504 after the service made the entry: the
// answer is lost, not a refusal, and the entry is found rather than made again. A 503 comes from
// the service itself, which did not carry the create out: it goes out again unchecked.
INSTANTIATE_TEST_SUITE_P(LostCreates, GatewayOverHttp,
    ::testing::Values(GatewayCase { 502, true, { "POST /v2/time_entries 502", "GET /v2/time_entries 200" } },
        GatewayCase { 504, true, { "POST /v2/time_entries 504", "GET /v2/time_entries 200" } },
        GatewayCase { 503, false, { "POST /v2/time_entries 503", "POST /v2/time_entries 201" } }),
    [](const ::testing::TestParamInfo<GatewayCase>& info) { return "Status" + std::to_string(info.param.status); });

} // namespace

namespace {

using LaterAttemptOverHttp = LostCreateOverHttp<int>;

// The first attempt's request is lost; the second goes out minutes later, once the lookup found
// nothing, and its answer is lost after the service made the entry. The window runs to the last
// attempt's deadline: the entry is found, not made a third time.
TEST_F(LaterAttemptOverHttp, TheWindowRunsToTheLastAttemptsDeadline)
{
    const QString key = queueCreate(false, QStringLiteral("Review"));
    test::FakeDelivery requestLost;
    requestLost.cut = test::FakeDelivery::Cut::RequestLost;
    firstAttempt(delivered(requestLost));
    host.mayGo = false;
    advance(std::chrono::minutes(5));
    host.mayGo = true;
    test::FakeDelivery answerLost;
    answerLost.cut = test::FakeDelivery::Cut::BeforeAnswer;
    service->failNext(QStringLiteral("POST /v2/time_entries"), delivered(answerLost));
    retry();
    ASSERT_TRUE(host.ops.size() == 1 && host.ops[0].isUnanswered());
    retry();

    EXPECT_EQ(log(),
        (QStringList { "POST /v2/time_entries 0", "GET /v2/time_entries 200", "POST /v2/time_entries 201",
            "GET /v2/time_entries 200" }));
    EXPECT_TRUE(host.ops.isEmpty());
    EXPECT_EQ(host.byKey(key)->id, 2001);
    EXPECT_EQ(served().filter(QStringLiteral(":Review:")).size(), 1);
}

} // namespace
