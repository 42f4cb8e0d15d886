/*
 * Tests the sync engine that drains a queue of pending operations to a time-entries service. Each
 * test builds a Rig that wires the engine to a scripted API, a recording host and a scheduler
 * whose clock moves only on request. A test seeds local entries, server entries and queued
 * operations, and scripts failures or held answers on the API. It then kicks the engine and
 * settles the Qt event loop so posted drains and released answers run to the end. Assertions read
 * back the calls the API recorded, the queue and entries left on the host, the statuses and
 * rejections it was given, and the wake the scheduler holds; the engine's backoff draws come from
 * Rig::random, so each expected wait follows from that value.
 */
#include "App/SyncEngine.h"
#include "Core/Outbox.h"
#include "support/AwaitTask.h"
#include "support/FakeSyncHost.h"
#include "support/FakeTimeEntriesAPI.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace quillmoor;
using namespace std::chrono_literals;
using Method = test::FakeTimeEntriesAPI::Method;
using Kind = APIError::Kind;

namespace {

// The engine with a fake server, a fake host and time that moves only when the test says so.
struct Rig {
    // All time in a Rig is this clock's: the scheduler, the API and the engine all read it, so
    // nothing moves until advance is called.
    test::TestClock clock;
    test::ManualScheduler scheduler { clock };
    test::FakeTimeEntriesAPI api { clock.clock() };
    // Holds the entries and queue the engine works on and records what the engine reports back:
    // statuses, rejections, creates, deletes and copies from the server.
    test::FakeSyncHost host;
    // The draw the engine's backoff uses. At 0.5 a first retry waits exactly one second; at 0.0 it
    // waits 750 ms and at 1.0 it waits 1250 ms, as the backoff test checks.
    double random = 0.5;
    // Declared last, so it is built after and destroyed before everything it refers to. The lambda
    // captures this and reads random at each draw, so a test can change random after construction.
    std::unique_ptr<SyncEngine> engine
        = std::make_unique<SyncEngine>(api, clock.clock(), scheduler, [this] { return random; });

    // Attaching the host before any kick means the first pass already sees the entries and
    // operations the test seeds into it.
    Rig() { engine->setHost(&host); }

    // Runs the posted drains and the answers released meanwhile until nothing is left to do.
    static void settle()
    {
        // A fixed fifty rounds rather than a wait for idleness. Each round runs the events posted
        // so far, so a chain of posted steps longer than fifty would be left unfinished.
        for (int round = 0; round < 50; ++round)
            QCoreApplication::processEvents();
    }

    void kick()
    {
        // kick only posts work; the settle that follows runs the drain. Assertions after kick
        // therefore see the pass finished, unless the API holds an answer.
        engine->kick();
        settle();
    }

    void advance(std::chrono::milliseconds by)
    {
        // Moving the manual clock fires the scheduler's due wakes, and settle then runs the drains
        // they post. Advancing by less than a wait, as the backoff test does with waitMs - 1,
        // leaves the wake pending.
        scheduler.advance(by);
        settle();
    }

    // Builds a local entry with the same project 401 and task 301 that addServerEntry uses, so an
    // entry and its server copy agree unless a test edits one. A given runningSince makes the
    // entry running and starts its segment there.
    LocalEntry& addEntry(qint64 id, qint64 seconds = 1800, std::optional<QDateTime> runningSince = std::nullopt)
    {
        LocalEntry entry;
        entry.key = LocalEntry::newLocalKey();
        entry.id = id;
        entry.spentDate = QStringLiteral("2025-11-19");
        entry.projectId = 401;
        entry.taskId = 301;
        entry.notes = QStringLiteral("Wireframes");
        entry.seconds = seconds;
        entry.runningSince = runningSince;
        entry.segmentStart = runningSince;
        entry.createdAt = clock.now();
        host.entries.append(entry);
        // The returned reference points into host.entries and is valid only until the next append
        // to that list. The tests finish editing one entry before adding another.
        return host.entries.last();
    }

    // A stopped entry the server has too.
    void addServerEntry(qint64 id, double hours = 0.5, bool running = false)
    {
        TimeEntryDTO entry;
        entry.id = id;
        entry.spentDate = QStringLiteral("2025-11-19");
        entry.project.id = 401;
        entry.task.id = 301;
        entry.hours = hours;
        // A running server entry keeps its hours as hoursWithoutTimer, with its timer started at
        // the current clock time, the same shape record builds for running answers.
        if (running) {
            entry.isRunning = true;
            entry.hoursWithoutTimer = hours;
            entry.timerStartedAt = clock.now();
        }
        api.putEntry(entry);
    }

    // Appends an operation as it is, behind whatever is queued; returns its id.
    QString queue(qint64 entryId, OpAction action)
    {
        // Op::make stamps the operation with the current clock time. Nothing merges or reorders it
        // here, so tests can build queues the engine itself might never produce, such as
        // operations for ids with no local entry.
        host.ops.append(Op::make(entryId, std::move(action), clock.now()));
        return host.ops.last().id;
    }

    // A timer started here as entry -1, whose create is on its way and held there; later calls are
    // answered at once.
    void createInFlight()
    {
        // Entry -1 has zero seconds and runs from now, so its create carries a running timer.
        const QString key = addEntry(-1, 0, clock.now()).key;
        queue(-1, OpAction::create(key, true));
        // Holding makes the API keep the create's answer until releaseNext. Turning holding off
        // afterwards affects only later calls, so the held create stays pending and the engine
        // stays mid-drain.
        api.setHolding(true);
        kick();
        api.setHolding(false);
    }

    // Ids of the recorded calls of one method, in the order they were made; tests compare these
    // lists to check the order in which entries went out.
    QList<qint64> idsOf(Method method) const
    {
        QList<qint64> ids;
        for (const auto& call : api.calls()) {
            if (call.method == method)
                ids.append(call.id);
        }
        return ids;
    }
};

// Builds an answer shaped as the service sends it, for tests that script one. Unlike
// addServerEntry, it leaves project and task unset and takes the timer start from the caller.
TimeEntryDTO record(qint64 id, double hours, bool running, std::optional<QDateTime> timerStartedAt = std::nullopt)
{
    TimeEntryDTO out;
    out.id = id;
    out.spentDate = QStringLiteral("2025-11-19");
    out.hours = hours;
    out.isRunning = running;
    if (running) {
        out.hoursWithoutTimer = hours;
        out.timerStartedAt = timerStartedAt;
    }
    return out;
}

} // namespace

TEST(SyncEngine, AnotherEntryGoesAheadOfOneThatBacksOffAndEachEntryKeepsItsOrder)
{
    Rig rig;
    rig.addEntry(11);
    rig.addEntry(12);
    // Entry 11 runs on the server, so its stop has something to stop.
    rig.addServerEntry(11, 0.5, true);
    rig.addServerEntry(12);
    const QString first = rig.queue(11, OpAction::update({ EntryField::Notes }));
    rig.queue(11, OpAction::stop());
    rig.queue(12, OpAction::update({ EntryField::Notes }));
    // fail without a count is used up by the first Update, entry 11's. Entry 12's update and 11's
    // later retry therefore succeed.
    rig.api.fail(Method::Update, APIError(Kind::Server, 503, QStringLiteral("Busy")));

    rig.kick();
    // Entry 11's stop waits behind its update, which backs off; entry 12 goes meanwhile.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Update, Method::Update }));
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 11, 12 }));
    ASSERT_EQ(rig.host.ops.size(), 2);
    EXPECT_EQ(rig.host.ops[0].id, first);
    EXPECT_EQ(rig.host.ops[0].attempts, 1);
    EXPECT_FALSE(rig.host.ops[0].inflight);
    // With random at 0.5 the first backoff is one second, so the wake sits exactly one second
    // ahead.
    EXPECT_EQ(rig.scheduler.nextDue(), rig.clock.now().addSecs(1));

    rig.advance(1s);
    // After the wake, 11's update goes again and only then its stop, keeping the order the two
    // were queued in.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Update, Method::Update, Method::Update, Method::Stop }));
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 11, 12, 11 }));
    EXPECT_TRUE(rig.host.ops.isEmpty());
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Idle);
}

TEST(SyncEngine, AnEntrysNextOperationWaitsWhileItsFirstIsInFlight)
{
    Rig rig;
    rig.addEntry(11);
    rig.addEntry(12);
    rig.addServerEntry(11);
    rig.addServerEntry(12);
    const QString first = rig.queue(11, OpAction::update({ EntryField::Notes }));
    rig.api.setHolding(true);
    rig.kick();
    ASSERT_EQ(rig.api.heldCount(), 1);
    // The held update is marked inflight, and the engine names its entry as the one being sent.
    EXPECT_TRUE(rig.host.op(first)->inflight);
    EXPECT_EQ(rig.engine->sendingEntryId(), 11);
    // Queued while the first is on its way: the entry's own waits, the other entry's is due.
    EXPECT_EQ(Outbox::nextReady(rig.host.ops, rig.clock.now()).op, std::nullopt);
    rig.queue(11, OpAction::update({ EntryField::Date }));
    rig.queue(12, OpAction::remove());
    // nextReady skips entry 11's date update, blocked behind the inflight one, and returns the
    // first op of another entry.
    EXPECT_EQ(Outbox::nextReady(rig.host.ops, rig.clock.now()).op->entryId, 12);

    rig.api.setHolding(false);
    rig.api.releaseNext();
    rig.settle();
    // After the release the pass takes the queue in order. 11's date update, no longer blocked,
    // goes before 12's delete, even though 12's was the ready one while 11's was in flight.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Update, Method::Update, Method::Delete }));
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 11, 11 }));
    // sendingEntryId is cleared once nothing is on its way.
    EXPECT_EQ(rig.engine->sendingEntryId(), std::nullopt);
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

// What each outcome of a send does to the operation, the engine, the reports and the pass.
TEST(SyncEngine, HandlesEachOutcomeByItsKind)
{
    // Removed means the op left the queue. Kept means it stays as it was before the send, apart
    // from its sent record. BackedOff means it stays with one attempt and a later notBefore.
    enum class Fate { Removed, Kept, BackedOff };
    struct Row {
        const char* name;
        std::exception_ptr failure; // none: the send succeeds
        Fate fate;
        bool rejected;
        bool passGoesOn;
        SyncStatus last;
        bool wake;
    };
    // Every failure carries the same message, so the rejection reports can be compared with it.
    const auto api = [](Kind kind, qint64 status) {
        return std::make_exception_ptr(APIError(kind, status, QStringLiteral("The server says no.")));
    };
    // Auth and network failures stop the pass, so entry 12 is never sent. Refusals drop the op and
    // report it. Server, rate-limit, decoding and unknown errors back off but let the pass go on.
    const QList<Row> rows = {
        { "success", nullptr, Fate::Removed, false, true, SyncStatus::Idle, false },
        { "auth", api(Kind::Auth, 401), Fate::Kept, false, false, SyncStatus::SignedOut, false },
        { "network", api(Kind::Network, 0), Fate::BackedOff, false, false, SyncStatus::Offline, true },
        { "read only", api(Kind::ReadOnly, 403), Fate::Removed, true, true, SyncStatus::Idle, false },
        { "forbidden", api(Kind::Forbidden, 403), Fate::Removed, true, true, SyncStatus::Idle, false },
        { "not found", api(Kind::NotFound, 404), Fate::Removed, true, true, SyncStatus::Idle, false },
        { "invalid", api(Kind::Invalid, 422), Fate::Removed, true, true, SyncStatus::Idle, false },
        { "rate limited", api(Kind::RateLimited, 429), Fate::BackedOff, false, true, SyncStatus::Idle, true },
        { "server", api(Kind::Server, 500), Fate::BackedOff, false, true, SyncStatus::Idle, true },
        { "decoding", api(Kind::Decoding, 200), Fate::BackedOff, false, true, SyncStatus::Idle, true },
        { "not an APIError", std::make_exception_ptr(std::runtime_error("boom")), Fate::BackedOff, false, true,
            SyncStatus::Idle, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        rig.addEntry(11);
        rig.addEntry(12);
        rig.addServerEntry(11);
        rig.addServerEntry(12);
        const QString sent = rig.queue(11, OpAction::update({ EntryField::Notes }));
        // A copy taken before the send, to compare a kept op against.
        const Op before = *rig.host.op(sent);
        rig.queue(12, OpAction::update({ EntryField::Notes }));
        if (row.failure)
            rig.api.script(Method::Update, row.failure);

        rig.kick();
        const Op* after = rig.host.op(sent);
        switch (row.fate) {
        case Fate::Removed:
            EXPECT_EQ(after, nullptr);
            break;
        case Fate::Kept: {
            ASSERT_NE(after, nullptr);
            // The refusal is an answer: the service holds nothing of the attempt.
            EXPECT_FALSE(after->isUnanswered());
            Op unchanged = *after;
            // sent records the attempt the engine made. Clearing it leaves the rest of the op,
            // which must equal the op as it was queued.
            unchanged.sent.reset();
            EXPECT_EQ(unchanged, before);
            break;
        }
        case Fate::BackedOff:
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->attempts, 1);
            EXPECT_FALSE(after->inflight);
            // One second ahead, because Rig::random is 0.5 and this is the first attempt.
            EXPECT_EQ(after->notBefore, rig.clock.now().addSecs(1));
            break;
        }
        EXPECT_EQ(rig.host.rejections.size(), row.rejected ? 1 : 0);
        if (row.rejected) {
            EXPECT_EQ(rig.host.rejections[0].op.id, sent);
            EXPECT_EQ(rig.host.rejections[0].message, QStringLiteral("The server says no."));
            // A refused update comes with no copy of the server's entry.
            EXPECT_FALSE(rig.host.rejections[0].serverCopy);
        }
        EXPECT_EQ(rig.idsOf(Method::Update), row.passGoesOn ? (QList<qint64> { 11, 12 }) : (QList<qint64> { 11 }));
        EXPECT_EQ(rig.host.statuses.last(), row.last);
        // The engine's own flags must agree with the last reported status, and a wake exists only
        // for the outcomes that back off.
        EXPECT_EQ(rig.engine->isSignedOut(), row.last == SyncStatus::SignedOut);
        EXPECT_EQ(rig.engine->isOffline(), row.last == SyncStatus::Offline);
        EXPECT_EQ(rig.engine->hasWake(), row.wake);
        if (row.wake) {
            EXPECT_EQ(rig.scheduler.nextDue(), rig.clock.now().addSecs(1));
        }
    }
}

TEST(SyncEngine, WaitsAsLongAsTheServerAsksEvenOnTheFirstAttempt)
{
    struct Row {
        Kind kind;
        std::optional<double> retryAfter;
        double random;
        // Expected time from the send to the retry, in milliseconds.
        qint64 waitMs;
    };
    // The wait is the larger of the server's retry-after and the engine's own backoff: 30 s beats
    // one second, 0.2 s does not. Without retry-after, random 0.0 and 1.0 give the 750 ms and 1250
    // ms ends of the first backoff.
    const QList<Row> rows = {
        { Kind::Server, 30, 0.5, 30'000 },
        { Kind::RateLimited, 30, 0.5, 30'000 },
        { Kind::RateLimited, 0.2, 0.5, 1'000 }, // shorter than the backoff: the backoff holds
        { Kind::Server, std::nullopt, 0.0, 750 },
        { Kind::Server, std::nullopt, 1.0, 1'250 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int(row.kind) << " retry-after " << row.retryAfter.value_or(-1)
                                        << " random " << row.random);
        Rig rig;
        rig.random = row.random;
        rig.addEntry(11);
        rig.addServerEntry(11);
        const QString id = rig.queue(11, OpAction::update({ EntryField::Notes }));
        // The status 503 is the same in every row, so only the kind, retry-after and draw differ.
        rig.api.fail(Method::Update, APIError(row.kind, 503, QStringLiteral("Later."), row.retryAfter));

        rig.kick();
        const QDateTime due = rig.clock.now().addMSecs(row.waitMs);
        EXPECT_EQ(rig.host.op(id)->notBefore, due);
        EXPECT_EQ(rig.scheduler.nextDue(), due);
        // One millisecond short of the wait, nothing is sent. The last millisecond brings the
        // retry, which the API, with its one failure used up, answers.
        rig.advance(std::chrono::milliseconds(row.waitMs - 1));
        EXPECT_EQ(rig.api.calls().size(), 1);
        rig.advance(1ms);
        EXPECT_EQ(rig.api.calls().size(), 2);
        EXPECT_TRUE(rig.host.ops.isEmpty());
    }
}

TEST(SyncEngine, WakesDuringADrainGiveExactlyOneMorePass)
{
    // Zero, one or three kicks during the held drain must all give the same result.
    for (int wakes : { 0, 1, 3 }) {
        SCOPED_TRACE(wakes);
        Rig rig;
        rig.addEntry(11);
        rig.addServerEntry(11);
        rig.queue(11, OpAction::update({ EntryField::Notes }));
        rig.api.setHolding(true);
        rig.kick();
        ASSERT_TRUE(rig.engine->isDraining());

        // run called while a drain is on its way does not start a second drain. Waiting zero
        // milliseconds shows it has not finished.
        auto waiter = test::await(rig.engine->run(), 0ms); // a run that joins the drain
        EXPECT_TRUE(waiter.timedOut);
        for (int i = 0; i < wakes; ++i)
            rig.engine->kick();
        // These kicks arrive while the drain is held. They add no pass beyond the one the joining
        // run already asked for.
        rig.settle();
        rig.api.setHolding(false);
        rig.api.releaseNext();
        rig.settle();

        EXPECT_FALSE(rig.engine->isDraining());
        // Each pass ends with its report; the joining run asked for one more pass by itself.
        const qsizetype passes = rig.host.statuses.count(SyncStatus::Idle);
        // Two passes but one call, because the second pass found the queue empty.
        EXPECT_EQ(passes, 2);
        EXPECT_EQ(rig.api.calls().size(), 1);
    }
}

TEST(SyncEngine, ADrainWithoutWakesRunsOnePass)
{
    Rig rig;
    rig.addEntry(11);
    rig.addServerEntry(11);
    rig.queue(11, OpAction::update({ EntryField::Notes }));
    // Awaiting run without a timeout waits for its pass to finish. With nothing held, one pass
    // reports syncing and then idle.
    const auto outcome = test::await(rig.engine->run());
    ASSERT_TRUE(outcome.succeeded());
    EXPECT_EQ(rig.host.statuses, (QList<SyncStatus> { SyncStatus::Syncing, SyncStatus::Idle }));
}

TEST(SyncEngine, ANetworkLossParksUntilTheWakeAndReportsSyncingOnlyAfterASuccess)
{
    Rig rig;
    rig.addEntry(11);
    rig.addEntry(12);
    rig.addServerEntry(11);
    rig.addServerEntry(12);
    rig.queue(11, OpAction::update({ EntryField::Notes }));
    rig.queue(12, OpAction::update({ EntryField::Notes }));
    // The offline error is a network failure. Scripted once, it hits entry 11's update and nothing
    // else.
    rig.api.fail(Method::Update, APIError::offline());

    rig.kick();
    // The network loss ends the pass: entry 12 is not tried.
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 11 }));
    EXPECT_EQ(rig.host.statuses, (QList<SyncStatus> { SyncStatus::Syncing, SyncStatus::Offline }));
    EXPECT_EQ(rig.scheduler.nextDue(), rig.clock.now().addSecs(1));

    // 999 ms is short of the one-second wake, so nothing is sent.
    rig.advance(999ms);
    EXPECT_EQ(rig.api.calls().size(), 1);
    rig.advance(1ms);
    // The retry goes out quietly; only once a send has worked is syncing reported again.
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 11, 11, 12 }));
    EXPECT_EQ(rig.host.statuses,
        (QList<SyncStatus> { SyncStatus::Syncing, SyncStatus::Offline, SyncStatus::Syncing, SyncStatus::Idle }));
    EXPECT_FALSE(rig.engine->isOffline());
}

TEST(SyncEngine, RetryNowSendsABackedOffOperationAtOnce)
{
    Rig rig;
    rig.addEntry(11);
    rig.addServerEntry(11);
    rig.queue(11, OpAction::update({ EntryField::Notes }));
    // Two offline failures: the first send and the retry at the first wake both fail.
    rig.api.fail(Method::Update, APIError::offline(), 2);
    rig.kick();
    rig.advance(1s);
    ASSERT_EQ(rig.api.calls().size(), 2);
    ASSERT_EQ(rig.host.ops[0].attempts, 2);

    // retryNow sends the backed-off op without moving the clock. Its pending wake is dropped, as
    // the scheduler count below shows.
    rig.engine->retryNow();
    rig.settle();
    EXPECT_EQ(rig.api.calls().size(), 3);
    EXPECT_TRUE(rig.host.ops.isEmpty());
    EXPECT_EQ(rig.scheduler.pendingCount(), 0); // the old wake was cancelled
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Idle);
}

TEST(SyncEngine, AnAuthFailureParksUntilResume)
{
    Rig rig;
    rig.addEntry(11);
    rig.addServerEntry(11);
    const QString id = rig.queue(11, OpAction::update({ EntryField::Notes }));
    rig.api.fail(Method::Update, APIError(Kind::Auth, 401, QStringLiteral("Sign in again.")));
    rig.kick();
    ASSERT_TRUE(rig.engine->isSignedOut());

    // Neither a kick nor ten minutes of wakes sends anything while signed out.
    rig.kick();
    rig.advance(10min);
    EXPECT_EQ(rig.api.calls().size(), 1);
    // The auth failure did not count as an attempt.
    EXPECT_EQ(rig.host.op(id)->attempts, 0);

    // Only resume lifts the signed-out state; the kept op then goes out.
    rig.engine->resume();
    rig.settle();
    EXPECT_EQ(rig.api.calls().size(), 2);
    EXPECT_TRUE(rig.host.ops.isEmpty());
    EXPECT_FALSE(rig.engine->isSignedOut());
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Idle);
}

TEST(SyncEngine, ACreateRewritesTheTemporaryIdInTheQueueAndTheEntry)
{
    Rig rig;
    const QString key = rig.addEntry(-1, 0, rig.clock.now()).key;
    // Entry -2 is never created: no create is queued for it.
    rig.addEntry(-2, 600);
    rig.queue(-1, OpAction::create(key, true));
    rig.queue(-1, OpAction::update({ EntryField::Notes }));
    const QString other = rig.queue(-2, OpAction::update({ EntryField::Notes }));
    // The API numbers created entries from 5001 up.
    rig.kick();

    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create, Method::Update }));
    // The update queued under -1 goes out under 5001, the id the create returned.
    EXPECT_EQ(rig.idsOf(Method::Update), (QList<qint64> { 5001 }));
    ASSERT_EQ(rig.host.created.size(), 1);
    // The host is told of the create with the temporary id alongside the service's record.
    EXPECT_EQ(rig.host.created[0].first, -1);
    EXPECT_EQ(rig.host.created[0].second.id, 5001);
    EXPECT_EQ(rig.host.byKey(key)->id, 5001);
    // The negative id of an entry the server never made is dropped without a request.
    EXPECT_EQ(rig.host.op(other), nullptr);
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

TEST(SyncEngine, SendsTheEntrysValuesInTheCreateAndUpdateBodies)
{
    Rig rig;
    // 5400 s stopped is sent as 1.5 hours; its cleared notes are left out of the create body.
    LocalEntry& stopped = rig.addEntry(-1, 5400);
    stopped.notes.clear();
    const QString stoppedKey = stopped.key;
    // A running create sends no hours, and its notes go as they are.
    const QString runningKey = rig.addEntry(-2, 0, rig.clock.now()).key;
    LocalEntry& changed = rig.addEntry(12, 600, rig.clock.now().addSecs(-900));
    changed.projectId = 402;
    changed.taskId = 304;
    changed.notes.clear();
    rig.addServerEntry(12);
    rig.queue(-1, OpAction::create(stoppedKey, false));
    rig.queue(-2, OpAction::create(runningKey, true));
    // One update with three fields and a second with the date only are sent as two separate
    // patches.
    rig.queue(12, OpAction::update({ EntryField::Task, EntryField::Notes, EntryField::Hours }));
    rig.queue(12, OpAction::update({ EntryField::Date }));

    rig.kick();
    const auto calls = rig.api.calls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].body, (NewTimeEntryBody { 401, 301, QStringLiteral("2025-11-19"), std::nullopt, 1.5 }));
    EXPECT_EQ(calls[1].body,
        (NewTimeEntryBody { 401, 301, QStringLiteral("2025-11-19"), QStringLiteral("Wireframes"), std::nullopt }));
    // A task change sends the project with it; empty notes are sent as empty; hours count the run.
    EXPECT_EQ(calls[2].patch, (TimeEntryPatchBody { 402, 304, std::nullopt, QString(), 0.25 }));
    // The date update carries only the date; the fields the earlier patch sent are not repeated.
    EXPECT_EQ(calls[3].patch,
        (TimeEntryPatchBody { std::nullopt, std::nullopt, QStringLiteral("2025-11-19"), std::nullopt, std::nullopt }));
}

TEST(SyncEngine, CorrectsARunningCreateWhoseServerStartIsMoreThanAMinuteOff)
{
    struct Row {
        qint64 localStartBeforeServer; // seconds
        bool corrected;
    };
    // The created entry's timer starts at the current clock time. 90 s off is corrected, while 45
    // s and exactly 60 s are not, so the limit is strictly more than a minute. -90 puts the local
    // start after the server's and is corrected too.
    for (const Row& row : { Row { 90, true }, Row { 45, false }, Row { 60, false }, Row { -90, true } }) {
        SCOPED_TRACE(row.localStartBeforeServer);
        Rig rig;
        const QDateTime localStart = rig.clock.now().addSecs(-row.localStartBeforeServer);
        const QString key = rig.addEntry(-1, 0, localStart).key;
        rig.queue(-1, OpAction::create(key, true));

        rig.kick();
        if (row.corrected) {
            EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create, Method::Update }));
            // The correction patches the new id with hours only: 90 s becomes 0.025 h, and a local
            // start after the server's becomes 0 h.
            const auto patch = rig.api.calls()[1].patch;
            EXPECT_EQ(rig.api.calls()[1].id, 5001);
            EXPECT_EQ(patch,
                (TimeEntryPatchBody { std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    double(std::max<qint64>(row.localStartBeforeServer, 0)) / 3600 }));
        } else {
            EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create }));
        }
        EXPECT_TRUE(rig.host.ops.isEmpty());
    }
}

TEST(SyncEngine, CorrectsAStopWhoseServerHoursAreMoreThan36SecondsOff)
{
    struct Row {
        qint64 localSeconds;
        bool localRunning;
        bool serverRunning;
        bool corrected;
    };
    // The scripted answer has 0.5 h, which is 1800 s. A gap of more than 36 s (0.01 h) is
    // corrected; 36 s exactly is not.
    const QList<Row> rows = {
        { 1840, false, false, true }, // 40 s more here
        { 1760, false, false, true }, // 40 s less
        { 1830, false, false, false }, // within the tolerance
        { 1836, false, false, false }, // at it
        { 1840, true, false, false }, // restarted here meanwhile
        { 1840, false, true, false }, // still running there
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.localSeconds << (row.localRunning ? " running" : "")
                                        << (row.serverRunning ? " server running" : ""));
        Rig rig;
        // A running local entry here means it was restarted since the stop was queued, so no
        // correction is made then.
        rig.addEntry(11, row.localSeconds, row.localRunning ? std::optional(rig.clock.now()) : std::nullopt);
        rig.addServerEntry(11, 0.5, true);
        rig.queue(11, OpAction::stop());
        const TimeEntryDTO answer = record(11, 0.5, row.serverRunning, rig.clock.now());
        rig.api.script(Method::Stop, answer);

        rig.kick();
        const QList<Method> expected
            = row.corrected ? QList<Method> { Method::Stop, Method::Update } : QList<Method> { Method::Stop };
        EXPECT_EQ(rig.api.methods(), expected);
        ASSERT_FALSE(rig.host.fromServer.isEmpty());
        // Corrected or not, the host gets the stop's answer as the server's copy.
        EXPECT_EQ(rig.host.fromServer[0], answer);
    }
}

TEST(SyncEngine, ReadsTheEntryWhenTheServerFindsARestartOrStopInvalid)
{
    for (const bool restart : { true, false }) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        Rig rig;
        const QDateTime localStart = rig.clock.now().addSecs(-600);
        // A restart of an entry already running there, or a stop of one already stopped there, is
        // refused. The engine then reads the entry instead of reporting a rejection.
        rig.addEntry(11, 1800, restart ? std::optional(localStart) : std::nullopt);
        // The server already has what was asked: running with 0.5 h before its run, or stopped at 0.5 h.
        rig.addServerEntry(11, 0.5, restart);
        const TimeEntryDTO serverCopy = rig.api.entries().value(11);
        rig.queue(11, restart ? OpAction::restart() : OpAction::stop());

        rig.kick();
        const QList<Method> read = { restart ? Method::Restart : Method::Stop, Method::Read };
        // The copy read is judged like an answer: the server's running start lies 20 minutes before
        // the local one, so the restart is corrected; the stopped hours agree with the local ones.
        const QList<Method> expected = restart ? read + QList<Method> { Method::Update } : read;
        EXPECT_EQ(rig.api.methods(), expected);
        ASSERT_FALSE(rig.host.fromServer.isEmpty());
        EXPECT_EQ(rig.host.fromServer[0], serverCopy);
        // A refusal that the read shows was already carried out is not a rejection.
        EXPECT_TRUE(rig.host.rejections.isEmpty());
        EXPECT_TRUE(rig.host.ops.isEmpty());
    }
}

TEST(SyncEngine, AStopOrRestartTheServerRefusesHandsItsCopyOverWithTheRefusal)
{
    for (const bool restart : { true, false }) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        Rig rig;
        // Stopped here, running there (a refused stop), or the other way round (a refused restart).
        rig.addEntry(11, 1800, restart ? std::optional(rig.clock.now()) : std::nullopt);
        // Running there for a stop, stopped there for a restart: the refusal is real, not a change
        // already made.
        rig.addServerEntry(11, 0.5, !restart);
        const TimeEntryDTO serverCopy = rig.api.entries().value(11);
        rig.queue(11, restart ? OpAction::restart() : OpAction::stop());
        const QString reason = QStringLiteral("Time entries of a closed week can't be changed.");
        rig.api.fail(restart ? Method::Restart : Method::Stop, APIError(Kind::Invalid, 422, reason));

        rig.kick();
        EXPECT_EQ(rig.api.methods(), (QList<Method> { restart ? Method::Restart : Method::Stop, Method::Read }));
        ASSERT_EQ(rig.host.rejections.size(), 1);
        EXPECT_EQ(rig.host.rejections[0].message, reason);
        // The copy read back travels with the rejection, and is not handed to the host as an
        // update from the server.
        EXPECT_EQ(rig.host.rejections[0].serverCopy, serverCopy);
        EXPECT_TRUE(rig.host.fromServer.isEmpty());
        EXPECT_TRUE(rig.host.ops.isEmpty());
    }
}

TEST(SyncEngine, ARefusedDeleteReadsTheEntryBackWhenItCan)
{
    struct Row {
        const char* name;
        Kind refusal;
        std::optional<APIError> readFailure;
        bool copy;
    };
    const QList<Row> rows = {
        { "invalid", Kind::Invalid, std::nullopt, true },
        { "forbidden", Kind::Forbidden, std::nullopt, true },
        { "read only", Kind::ReadOnly, std::nullopt, true },
        { "the read fails too", Kind::Invalid, APIError(Kind::Network, 0, QStringLiteral("offline")), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        // Discarded here already: only the server has it.
        rig.addServerEntry(11);
        const TimeEntryDTO serverCopy = rig.api.entries().value(11);
        // There is no local entry for 11; only the queued delete refers to it.
        rig.queue(11, OpAction::remove());
        rig.api.fail(
            Method::Delete, APIError(row.refusal, row.refusal == Kind::Invalid ? 422 : 403, QStringLiteral("No.")));
        if (row.readFailure)
            rig.api.fail(Method::Read, *row.readFailure);

        rig.kick();
        EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Delete, Method::Read }));
        ASSERT_EQ(rig.host.rejections.size(), 1);
        EXPECT_EQ(rig.host.rejections[0].message, u"No.");
        // When the read fails too, the rejection is still reported, only without a copy.
        EXPECT_EQ(rig.host.rejections[0].serverCopy, row.copy ? std::optional(serverCopy) : std::nullopt);
        // A refused delete is not reported to the host as deleted.
        EXPECT_TRUE(rig.host.deleted.isEmpty());
        EXPECT_TRUE(rig.host.ops.isEmpty());
    }
}

TEST(SyncEngine, ARestartWithinAMinuteOfTheLocalStartNeedsNoCorrection)
{
    Rig rig;
    // The local start lies 1830 s back against the server's 1800 s of recorded time; the test
    // expects that 30 s gap to need no follow-up update.
    rig.addEntry(11, 1800, rig.clock.now().addSecs(-1800 - 30));
    rig.addServerEntry(11, 0.5);
    rig.queue(11, OpAction::restart());
    rig.kick();
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Restart }));
    ASSERT_EQ(rig.host.fromServer.size(), 1);
    // The restart's answer, running, goes to the host.
    EXPECT_TRUE(rig.host.fromServer[0].isRunning);
}

TEST(SyncEngine, ADeleteOfAnEntryTheServerNoLongerHasCountsAsDone)
{
    Rig rig;
    // The service has no entry 11, yet the delete counts as done: the host is told of it and drops
    // the entry.
    rig.addEntry(11);
    rig.queue(11, OpAction::remove());
    rig.kick();
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Delete }));
    EXPECT_EQ(rig.host.deleted, (QList<qint64> { 11 }));
    EXPECT_TRUE(rig.host.entries.isEmpty());
    EXPECT_TRUE(rig.host.rejections.isEmpty());
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

TEST(SyncEngine, DropsWithoutARequestWhatTheServerCannotHave)
{
    Rig rig;
    rig.addEntry(-3);
    rig.queue(-3, OpAction::stop()); // its create was refused: the id stayed negative
    rig.queue(-4, OpAction::create(QStringLiteral("GONE"), false)); // the entry is gone here
    rig.queue(13, OpAction::update({ EntryField::Notes })); // likewise
    // A delete of an entry the server never had needs no request either.
    rig.queue(-3, OpAction::remove());
    rig.kick();
    EXPECT_TRUE(rig.api.calls().isEmpty());
    EXPECT_TRUE(rig.host.ops.isEmpty());
    EXPECT_TRUE(rig.host.rejections.isEmpty());
    // A pass that only dropped operations still ends idle.
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Idle);
}

TEST(SyncEngine, ANetworkFailureOfAnOperationThatLeftTheQueueSchedulesNothing)
{
    // The queue emptied at sign-out, or a host that took just that entry's operations away.
    for (const bool wholeQueue : { true, false }) {
        SCOPED_TRACE(wholeQueue ? "signed out" : "entry's operations removed");
        Rig rig;
        rig.addEntry(11);
        rig.addEntry(12);
        rig.queue(11, OpAction::update({ EntryField::Notes }));
        rig.queue(12, OpAction::update({ EntryField::Notes }));
        rig.api.setHolding(true);
        rig.kick();
        // Entry 11's update is held; entry 12's has not been sent yet.
        ASSERT_EQ(rig.api.heldCount(), 1);

        if (wholeQueue)
            rig.host.signOut();
        else
            rig.host.ops.removeIf([](const Op& op) { return op.entryId == 11; });
        // Snapshots of the queue and of the host's queue-write count, to show that the failed
        // answer changes neither.
        const QList<Op> left = rig.host.ops;
        const int writes = rig.host.queueWrites;
        rig.api.fail(Method::Update, APIError::offline());
        rig.api.releaseNext();
        rig.settle();

        EXPECT_EQ(rig.host.ops, left);
        EXPECT_EQ(rig.host.queueWrites, writes);
        // An op no longer queued gets no backoff and no wake, yet the network loss is still
        // reported as offline.
        EXPECT_FALSE(rig.engine->hasWake());
        EXPECT_EQ(rig.scheduler.pendingCount(), 0);
        EXPECT_TRUE(rig.engine->isOffline());
        EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Offline);
        // Entry 12 is not sent either, since the network loss ends the pass.
        EXPECT_EQ(rig.api.calls().size(), 1);
    }
}

TEST(SyncEngine, ACreateThatSucceedsForAnEntryDiscardedMeanwhileIsDeletedOnTheServer)
{
    Rig rig;
    rig.createInFlight();
    ASSERT_EQ(rig.api.heldCount(), 1);
    EXPECT_EQ(rig.engine->sendingEntryId(), -1);

    // Discarding -1 while its create is held: the answer will name a server entry that nothing
    // here wants.
    rig.host.discard(-1, rig.clock.now());
    rig.api.releaseNext();
    rig.settle();

    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create, Method::Delete }));
    // The engine deletes the entry under the id the create returned, which leaves the service
    // empty.
    EXPECT_EQ(rig.idsOf(Method::Delete), (QList<qint64> { 5001 }));
    EXPECT_TRUE(rig.api.entries().isEmpty());
    EXPECT_TRUE(rig.host.entries.isEmpty());
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

TEST(SyncEngine, ADiscardedEntrysCreateThatFailsLeavesNothingToSend)
{
    for (const bool refused : { true, false }) {
        SCOPED_TRACE(refused ? "refused" : "no network");
        Rig rig;
        rig.createInFlight();
        rig.host.discard(-1, rig.clock.now());
        // Whether the create is refused or lost to the network, the discarded entry leaves nothing
        // to retry, even after a second passes.
        rig.api.fail(
            Method::Create, refused ? APIError(Kind::Invalid, 422, QStringLiteral("No.")) : APIError::offline());
        rig.api.releaseNext();
        rig.settle();
        rig.advance(1s);

        EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create }));
        EXPECT_TRUE(rig.host.ops.isEmpty());
        EXPECT_TRUE(rig.api.entries().isEmpty());
    }
}

TEST(SyncEngine, AnAnswerForAQueueEmptiedAtSignOutTouchesNothingNew)
{
    Rig rig;
    rig.createInFlight();
    // Holding again so the next create's answer also waits, which lets the test inspect the state
    // between the two answers.
    rig.api.setHolding(true); // the next create waits too

    // Signed out and in again; a host that ignored the engine's id in flight reuses -1.
    rig.host.signOut();
    const QString newKey = rig.addEntry(-1, 0, rig.clock.now()).key;
    const QString newCreate = rig.queue(-1, OpAction::create(newKey, true));
    rig.api.releaseNext();
    rig.settle();

    // The first answer changed nothing here and deleted nothing there.
    EXPECT_TRUE(rig.host.created.isEmpty());
    // The reused -1 is not taken for the first create's entry: neither the new entry nor its op
    // gets 5001.
    EXPECT_EQ(rig.host.byKey(newKey)->id, -1);
    EXPECT_EQ(rig.host.op(newCreate)->entryId, -1);
    // 5001 stays on the service; it is not deleted the way a discarded entry's create is.
    EXPECT_EQ(rig.api.entries().keys(), (QList<qint64> { 5001 }));

    rig.api.setHolding(false);
    rig.api.releaseNext(); // the new entry's own create, which the same pass sent next
    rig.settle();
    EXPECT_EQ(rig.idsOf(Method::Delete), QList<qint64>());
    // The new create gets its own id, 5002.
    EXPECT_EQ(rig.host.byKey(newKey)->id, 5002);
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

TEST(SyncEngine, AnswersAfterTheEngineOrTheHostIsGoneAreDropped)
{
    for (const bool engineGone : { true, false }) {
        SCOPED_TRACE(engineGone ? "engine gone" : "host gone");
        test::TestClock clock;
        test::ManualScheduler scheduler(clock);
        test::FakeTimeEntriesAPI api(clock.clock());
        auto host = std::make_unique<test::FakeSyncHost>();
        // Built with no draw function, unlike a Rig's engine.
        auto engine = std::make_unique<SyncEngine>(api, clock.clock(), scheduler);
        engine->setHost(host.get());
        LocalEntry entry;
        // A bare entry with a temporary id, its create queued directly on the host.
        entry.key = QStringLiteral("K");
        entry.id = -1;
        host->entries.append(entry);
        host->ops.append(Op::make(-1, OpAction::create(entry.key, false), clock.now()));
        api.setHolding(true);
        engine->kick();
        Rig::settle();
        ASSERT_EQ(api.heldCount(), 1);

        // One side is destroyed while the create's answer is held.
        if (engineGone)
            engine.reset();
        else
            host.reset();
        api.releaseNext();
        Rig::settle();
        if (host) {
            EXPECT_TRUE(host->created.isEmpty());
            // With the engine gone, the answer does nothing: the op is still marked inflight and
            // no create is reported.
            EXPECT_TRUE(host->ops[0].inflight);
        } else {
            // With the host gone, the engine no longer returns it and is not draining.
            EXPECT_EQ(engine->host(), nullptr);
            EXPECT_FALSE(engine->isDraining());
            engine->retryNow(); // nothing to do without a host
            Rig::settle();
        }
        // In neither case is a wake left scheduled.
        EXPECT_EQ(scheduler.pendingCount(), 0);
    }
}

TEST(SyncEngine, TheDefaultDrawLiesBetweenZeroAndOne)
{
    // lowest starts at 1 and highest at 0, so the first draw sets both.
    double lowest = 1, highest = 0;
    for (int i = 0; i < 10'000; ++i) {
        const double draw = SyncEngine::systemRandom();
        lowest = std::min(lowest, draw);
        highest = std::max(highest, draw);
    }
    EXPECT_GE(lowest, 0.0);
    // The checks near the ends show that the draws reach across the range, not only that they stay
    // inside it; they do not test how evenly the draws spread.
    EXPECT_LT(lowest, 0.01);
    EXPECT_LE(highest, 1.0);
    EXPECT_GT(highest, 0.99);
}

TEST(SyncEngine, AWriteWhoseAnswerNeverCameIsCheckedBeforeItGoesOutAgain)
{
    enum class Lost {
        Carried, // the service carried it out; its answer was lost
        NotCarried, // the connection broke before the service saw it, after it left here
        NeverLeft, // no connection: nothing left here
    };
    struct Case {
        const char* name;
        Method method;
        Lost lost;
        QList<Method> calls;
    };
    // A lost create is checked with List, and a lost stop, restart or update with Read. A lost
    // delete is simply sent again, and finding the entry gone counts as done.
    const Case cases[] = {
        { "a create carried out is found on its day", Method::Create, Lost::Carried, { Method::Create, Method::List } },
        { "a create not carried out goes out again", Method::Create, Lost::NotCarried,
            { Method::Create, Method::List, Method::Create } },
        { "a create that never left goes out again unchecked", Method::Create, Lost::NeverLeft,
            { Method::Create, Method::Create } },
        { "a stop carried out shows on the entry", Method::Stop, Lost::Carried, { Method::Stop, Method::Read } },
        { "a stop not carried out goes out again", Method::Stop, Lost::NotCarried,
            { Method::Stop, Method::Read, Method::Stop } },
        { "a restart carried out shows on the entry", Method::Restart, Lost::Carried,
            { Method::Restart, Method::Read } },
        { "an update carried out shows on the entry", Method::Update, Lost::Carried, { Method::Update, Method::Read } },
        { "an update not carried out goes out again", Method::Update, Lost::NotCarried,
            { Method::Update, Method::Read, Method::Update } },
        { "a delete carried out is done when the service no longer has it", Method::Delete, Lost::Carried,
            { Method::Delete, Method::Delete } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        switch (c.method) {
        case Method::Create:
            // The create's entry has id -1 and the Rig's default values.
            rig.queue(-1, OpAction::create(rig.addEntry(-1).key, false));
            break;
        case Method::Stop:
            rig.addEntry(11);
            rig.addServerEntry(11, 0.5, true);
            rig.queue(11, OpAction::stop());
            break;
        case Method::Restart:
            // Running locally for the restart, stopped on the server.
            rig.addEntry(11, 1800, rig.clock.now().addSecs(-1800));
            rig.addServerEntry(11);
            rig.queue(11, OpAction::restart());
            break;
        case Method::Update:
            rig.addEntry(11);
            rig.addServerEntry(11);
            rig.queue(11, OpAction::update({ EntryField::Notes }));
            break;
        // The remaining case is the delete, whose entry exists only on the server.
        default:
            rig.addServerEntry(11);
            rig.queue(11, OpAction::remove());
            break;
        }
        switch (c.lost) {
        case Lost::Carried:
            // loseAnswer lets the service carry out the call and drops its answer. answerLost
            // fails the call before the service acts, and offline fails it before it leaves.
            rig.api.loseAnswer(c.method);
            break;
        case Lost::NotCarried:
            rig.api.fail(c.method, APIError::answerLost());
            break;
        case Lost::NeverLeft:
            rig.api.fail(c.method, APIError::offline());
            break;
        }
        rig.kick();
        ASSERT_EQ(rig.host.ops.size(), 1);
        // Only a write that may have reached the service is marked unanswered. One that never left
        // goes out again unchecked.
        EXPECT_EQ(rig.host.ops[0].isUnanswered(), c.lost != Lost::NeverLeft);
        // Two seconds pass the first backoff of one second, so the check and any resend happen
        // here.
        rig.advance(2s);

        EXPECT_EQ(rig.api.methods(), c.calls);
        EXPECT_TRUE(rig.host.ops.isEmpty());
        EXPECT_TRUE(rig.host.rejections.isEmpty());
        // For creates there is exactly one entry on the service, and both the host's created
        // report and the local entry carry its id, so no duplicate was made.
        if (c.method == Method::Create) {
            ASSERT_EQ(rig.api.entries().size(), 1);
            ASSERT_EQ(rig.host.created.size(), 1);
            EXPECT_EQ(rig.host.created[0].second.id, rig.api.entries().firstKey());
            EXPECT_EQ(rig.host.entries[0].id, rig.api.entries().firstKey());
        }
    }
}

TEST(SyncEngine, TheCheckOfALostCreateTakesNoEntryKnownHereNorOneMadeBeforeIt)
{
    Rig rig;
    // The same hour logged twice: the first create was answered, the second's answer never came and
    // it never reached the service. Alike entries made before the second create's first attempt, or
    // known here, are not its work.
    rig.api.putEntry([&] {
        TimeEntryDTO earlier = record(4000, 0.5, false);
        earlier.project.id = 401;
        earlier.task.id = 301;
        earlier.notes = QStringLiteral("Wireframes");
        // Created ten minutes before the clock's now, so before the second create's first attempt.
        earlier.createdAt = rig.clock.now().addSecs(-600);
        return earlier;
    }());
    rig.queue(-1, OpAction::create(rig.addEntry(-1).key, false));
    rig.kick();
    // The first create is answered and the local entry takes 5001; from then on that entry is
    // known here.
    ASSERT_EQ(rig.host.entries[0].id, 5001);
    rig.queue(-2, OpAction::create(rig.addEntry(-2).key, false));
    // The second create fails as not carried out, so its check runs at the next wake.
    rig.api.fail(Method::Create, APIError::answerLost());
    rig.kick();
    rig.advance(2s);

    // The List finds 4000 and 5001 but takes neither, so the create goes out again.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create, Method::Create, Method::List, Method::Create }));
    EXPECT_EQ(rig.host.entries[1].id, 5002);
    // 4000, 5001 and the new 5002.
    EXPECT_EQ(rig.api.entries().size(), 3);
}

TEST(SyncEngine, AnOperationSavedOnItsWayIsCheckedAfterARestart)
{
    // The state file of a run killed while the create was on its way; the service had made it.
    Rig rig;
    const LocalEntry& made = rig.addEntry(-1);
    Op create = Op::make(-1, OpAction::create(made.key, false), rig.clock.now());
    create.inflight = false; // loading clears the flag
    // Saved with a sent record that holds the values as they went out; the pass below checks it
    // with a List rather than sending it again.
    create.sent = OpSent { rig.clock.now(), true,
        SentEntry { made.projectId, made.taskId, made.spentDate, made.notes, made.seconds } };
    rig.host.ops.append(create);
    TimeEntryDTO onService = record(4100, 0.5, false);
    onService.project.id = 401;
    onService.task.id = 301;
    onService.notes = QStringLiteral("Wireframes");
    // Alike in project, task, notes and half an hour, and made on the service two seconds after
    // the op's time, so after the attempt.
    onService.createdAt = rig.clock.now().addSecs(2);
    rig.api.putEntry(onService);
    rig.kick();

    EXPECT_EQ(rig.api.methods(), QList<Method> { Method::List });
    EXPECT_EQ(rig.api.calls()[0].id, 1); // the user the service named
    // The local entry adopts the service's id 4100, and the op leaves the queue without a create
    // being sent.
    EXPECT_EQ(rig.host.entries[0].id, 4100);
    EXPECT_TRUE(rig.host.ops.isEmpty());
}

TEST(SyncEngine, APassThatMayNotSendReportsWhereItRests)
{
    Rig rig;
    rig.addEntry(11);
    rig.addServerEntry(11);
    rig.queue(11, OpAction::update({ EntryField::Notes }));
    rig.queue(11, OpAction::update({ EntryField::Hours }));
    rig.api.setHolding(true);
    rig.kick();
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Syncing);
    // Another account signs in while the first change is on its way: the rest must wait for the
    // service to name it, and the footer must not say "syncing" meanwhile.
    rig.host.mayGo = false;
    rig.api.releaseNext();
    Rig::settle();
    // The second update stays queued, and the pass reports Idle rather than Syncing.
    EXPECT_EQ(rig.host.ops.size(), 1);
    EXPECT_EQ(rig.host.statuses.last(), SyncStatus::Idle);
}

TEST(SyncEngine, AStartThatKeepsFailingHoldsTheRunningTimersStartBackOnlyAFewTimes)
{
    // A timer started, and stopped while its create was on its way; then the timer that runs. The
    // older start keeps failing: the running one's start goes after a few of its failures, and the
    // older one, sent at last, starts nothing on the service.
    Rig rig;
    const QString older = rig.addEntry(-1).key;
    rig.queue(-1, OpAction::create(older, true));
    // The older entry's create and then its stop: it no longer runs here.
    rig.queue(-1, OpAction::stop());
    const QString current = rig.addEntry(-2, 0, rig.clock.now()).key;
    rig.queue(-2, OpAction::create(current, true));
    const APIError busy(Kind::Server, 503, QStringLiteral("Busy."));
    // Exactly startHoldAttempts failures are scripted, so the older create succeeds on its fourth
    // send, after the running one's create.
    rig.api.fail(Method::Create, busy, int(Outbox::startHoldAttempts));
    static_assert(Outbox::startHoldAttempts == 3);
    rig.kick();
    rig.advance(2s);
    // Two failed creates, both the older entry's; the running one's create is held back.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Create, Method::Create }));
    EXPECT_TRUE(rig.api.entries().isEmpty()) << "held while the older start has failed fewer times";
    rig.advance(4s);
    ASSERT_EQ(rig.host.byKey(current)->id, 5001) << "sent once the older start has failed often enough";
    EXPECT_TRUE(rig.api.entries().value(5001).isRunning);

    rig.advance(60s);
    EXPECT_TRUE(rig.host.ops.isEmpty());
    EXPECT_TRUE(rig.api.entries().value(5001).isRunning) << "the running timer still runs on the service";
    // 5002 is the older entry, created after 5001, and it does not run on the service.
    EXPECT_FALSE(rig.api.entries().value(5002).isRunning);
}

TEST(SyncEngine, ARestartOfAnEntryThatNoLongerRunsHereStartsNothing)
{
    Rig rig;
    // 2400 s here against the server's 0.5 h, and stopped both here and there.
    rig.addEntry(11, 2400); // run for ten minutes more, and stopped again since its restart was queued
    rig.addServerEntry(11);
    rig.addEntry(12, 600, rig.clock.now().addSecs(-600));
    rig.addServerEntry(12, 0.1, true);
    rig.queue(11, OpAction::restart());
    rig.queue(11, OpAction::stop());
    rig.kick();
    // No Restart goes out, so entry 12 keeps running on the service. The stop meets an entry
    // already stopped there and is followed by a Read, and the 600 s gap between 2400 s and 1800 s
    // brings an Update.
    EXPECT_EQ(rig.api.methods(), (QList<Method> { Method::Stop, Method::Read, Method::Update }));
    EXPECT_TRUE(rig.api.entries().value(12).isRunning);
    EXPECT_TRUE(rig.host.ops.isEmpty());
}
