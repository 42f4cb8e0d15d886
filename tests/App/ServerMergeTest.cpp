/*
 * Exercises the merge of a refresh's server answers into the local entry list. localEntry turns
 * one server entry into a LocalEntry, keeping the key of any earlier local copy. withRunning joins
 * the running read to the listed page, and mergeServer combines that with the local list inside
 * the from–to window, sparing entries that queued operations protect. holdBack, release and admit
 * keep back server entries that an undecided create may have made, and let them in once no such
 * create remains.
 */
#include "App/ServerMerge.h"
#include "App/LostAnswers.h"
#include "ModelFixtures.h"
#include "ScriptedServer.h"
#include "support/RecordIds.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// Every creation and timer time below is an offset from this fixed UTC instant. from and to bound
// the refresh window the merges judge.
const QDateTime t0(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);
const QString from = QStringLiteral("2025-11-05");
const QString to = QStringLiteral("2025-11-20");

TimeEntryDTO runningOnServer(qint64 id, const QDateTime& timerStartedAt, std::optional<double> hoursWithoutTimer)
{
    // Seven listed hours, so a test can show that a running entry counts only hoursWithoutTimer.
    TimeEntryDTO e = serverEntry(id, QStringLiteral("2025-11-19"), 10, 100, t0, 7);
    e.isRunning = true;
    e.timerStartedAt = timerStartedAt;
    e.hoursWithoutTimer = hoursWithoutTimer;
    return e;
}

// The default is a notes update: it protects an entry while being neither a create nor a delete.
Op queued(qint64 entryId, OpAction action = OpAction::update({ EntryField::Notes }))
{
    return Op::make(entryId, std::move(action), t0);
}

ServerMerge::Protection protectedBy(const QList<Op>& queue)
{
    return ServerMerge::Protection::of(queue);
}

} // namespace

TEST(ServerMerge, AnEntrySeenForTheFirstTimeTakesEveryFieldFromTheServer)
{
    TimeEntryDTO s = serverEntry(42, QStringLiteral("2025-11-18"), 20, 200, t0.addSecs(-60), 1.2345);
    s.isLocked = true;
    const LocalEntry e = ServerMerge::localEntry(s, std::nullopt);
    // With no earlier local copy, the key is "e" followed by the server id.
    EXPECT_EQ(e.key, u"e42");
    EXPECT_EQ(e.id, 42);
    EXPECT_EQ(e.spentDate, u"2025-11-18");
    EXPECT_EQ(e.projectId, 20);
    EXPECT_EQ(e.projectName, u"Project 20");
    // The client is 2 because serverEntry names the client after projectId / 10, here 20 / 10.
    EXPECT_EQ(e.clientId, 2);
    EXPECT_EQ(e.clientName, u"Client 2");
    EXPECT_EQ(e.taskId, 200);
    EXPECT_EQ(e.taskName, u"Task 200");
    EXPECT_EQ(e.notes, u"");
    EXPECT_EQ(e.seconds, 4444); // 4444.2 s
    EXPECT_FALSE(e.runningSince);
    EXPECT_FALSE(e.segmentStart);
    EXPECT_TRUE(e.isLocked);
    EXPECT_EQ(e.createdAt, t0.addSecs(-60));
    EXPECT_FALSE(e.error);

    s.createdAt.reset();
    s.notes = QStringLiteral("Logo");
    const LocalEntry undated = ServerMerge::localEntry(s, std::nullopt);
    // With no server creation time, the entry falls back to the epoch instant in UTC.
    EXPECT_EQ(undated.createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(undated.notes, u"Logo");
}

TEST(ServerMerge, ALaterCopyKeepsTheLocalKeyAndCreationTimeAndClearsTheRefusal)
{
    LocalEntry previous = entry(QStringLiteral("LOCAL-KEY"), 42, QStringLiteral("2025-11-18"), 10, 100, t0.addDays(-2));
    previous.error = QStringLiteral("Refused");
    TimeEntryDTO s = serverEntry(42, QStringLiteral("2025-11-17"), 10, 100, t0, 2);
    EXPECT_EQ(ServerMerge::localEntry(s, previous).key, u"LOCAL-KEY");
    // The server's creation time replaces the earlier copy's t0 minus two days. Only when the
    // server sends none does the earlier value stay, as checked below.
    EXPECT_EQ(ServerMerge::localEntry(s, previous).createdAt, t0);
    EXPECT_EQ(ServerMerge::localEntry(s, previous).spentDate, u"2025-11-17");
    EXPECT_FALSE(ServerMerge::localEntry(s, previous).error);
    s.createdAt.reset();
    EXPECT_EQ(ServerMerge::localEntry(s, previous).createdAt, t0.addDays(-2));
}

TEST(ServerMerge, ARunningEntryKeepsTheLocalStartWithin36Seconds)
{
    const QDateTime serverRun = t0.addSecs(-600);
    // The server's virtual start: its run start moved back by the half hour logged before.
    const QDateTime serverStart = serverRun.addSecs(-1800);
    // Per case: the local run and segment starts, then the starts expected after the merge. The
    // server's run starts at t0 − 600 s, so its virtual start is t0 − 2400 s.
    const struct {
        std::optional<QDateTime> localStart;
        std::optional<QDateTime> localSegment;
        QDateTime runningSince;
        QDateTime segmentStart;
    } cases[] = {
        { serverStart.addSecs(30), serverRun.addSecs(5), serverStart.addSecs(30), serverRun.addSecs(5) },
        { serverStart.addSecs(-36), std::nullopt, serverStart.addSecs(-36), serverRun },
        { serverStart.addSecs(40), serverRun.addSecs(40), serverStart, serverRun.addSecs(40) },
        { std::nullopt, std::nullopt, serverStart, serverRun },
    };
    // A local start 30 s late or 36 s early is kept, while one 40 s late gives way to the server's
    // virtual start. A local segment start is kept in both cases that have one, even 40 s off.
    // Without one, the server's run start fills in.
    for (const auto& c : cases) {
        LocalEntry previous = entry(QStringLiteral("k"), 5, QStringLiteral("2025-11-19"), 10, 100, t0, 0, c.localStart);
        previous.segmentStart = c.localSegment;
        const LocalEntry e = ServerMerge::localEntry(runningOnServer(5, serverRun, 0.5), previous);
        EXPECT_EQ(e.runningSince, c.runningSince);
        EXPECT_EQ(e.segmentStart, c.segmentStart);
        // Running: only the time before the current run counts, whatever the hours say.
        EXPECT_EQ(e.seconds, 1800);
    }
    // With no hoursWithoutTimer, a running entry counts 0 s before its run.
    EXPECT_EQ(ServerMerge::localEntry(runningOnServer(5, serverRun, std::nullopt), std::nullopt).seconds, 0);

    // Stopped on the server: stopped here too, with the server's hours.
    LocalEntry local = entry(QStringLiteral("k"), 5, QStringLiteral("2025-11-19"), 10, 100, t0, 0, serverStart);
    const LocalEntry stopped
        = ServerMerge::localEntry(serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0, 0.25), local);
    EXPECT_FALSE(stopped.runningSince);
    EXPECT_FALSE(stopped.segmentStart);
    // The server's 0.25 h comes in as 900 s.
    EXPECT_EQ(stopped.seconds, 900);
}

TEST(ServerMerge, KeepsWhatTheServerCannotJudgeAndDropsWhatItDeleted)
{
    const QList<LocalEntry> local {
        entry(QStringLiteral("temp"), -1, QStringLiteral("2025-11-19"), 10, 100, t0),
        entry(QStringLiteral("queued"), 5, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("gone"), 6, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("old"), 7, QStringLiteral("2025-11-04"), 10, 100, t0),
        entry(QStringLiteral("later"), 8, QStringLiteral("2025-11-21"), 10, 100, t0),
        entry(QStringLiteral("first day"), 9, from, 10, 100, t0),
        entry(QStringLiteral("last day"), 10, to, 10, 100, t0),
    };
    // Only "gone" is judged: it lies inside the window, has no queued change and is absent from
    // the server, so it is dropped. The entries dated exactly from and to go too, which shows both
    // ends count as inside. The temporary id, the queued entry and the entries outside the window
    // are kept.
    const QList<LocalEntry> merged = ServerMerge::mergeServer(local, {}, protectedBy({ queued(5) }), from, to);
    EXPECT_EQ(keys(merged),
        (QStringList {
            QStringLiteral("temp"), QStringLiteral("queued"), QStringLiteral("old"), QStringLiteral("later") }));
}

TEST(ServerMerge, AnEntryWithAQueuedChangeStaysExactlyAsItIs)
{
    LocalEntry local = entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0);
    local.notes = QStringLiteral("Mine");
    local.error = QStringLiteral("Refused");
    TimeEntryDTO s = serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, t0, 3);
    s.isLocked = true;
    s.notes = QStringLiteral("Theirs");

    // queued(5) protects entry 5, so it stays byte for byte, including its local notes and its
    // refusal. A change queued for entry 6 does not, and entry 5 is rebuilt from the server under
    // its old key.
    const QList<LocalEntry> kept = ServerMerge::mergeServer({ local }, { s }, protectedBy({ queued(5) }), from, to);
    EXPECT_EQ(kept, QList<LocalEntry> { local });

    const QList<LocalEntry> rebuilt = ServerMerge::mergeServer({ local }, { s }, protectedBy({ queued(6) }), from, to);
    ASSERT_EQ(rebuilt.size(), 1);
    EXPECT_EQ(rebuilt[0].notes, u"Theirs");
    EXPECT_TRUE(rebuilt[0].isLocked);
    EXPECT_FALSE(rebuilt[0].error);
    EXPECT_EQ(rebuilt[0].key, u"e5");
}

TEST(ServerMerge, AnEntryWhoseDeleteWaitsIsNotBroughtBack)
{
    const TimeEntryDTO discarded = serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, t0);
    const TimeEntryDTO other = serverEntry(6, QStringLiteral("2025-11-18"), 10, 100, t0);
    // A queued remove of 5 keeps the server's copy out; only e6 comes in.
    EXPECT_EQ(keys(ServerMerge::mergeServer(
                  {}, { discarded, other }, protectedBy({ queued(5, OpAction::remove()) }), from, to)),
        QStringList { QStringLiteral("e6") });
    // Another kind of change of an entry missing here does not hide the server's copy.
    EXPECT_EQ(keys(ServerMerge::mergeServer({}, { discarded }, protectedBy({ queued(5) }), from, to)),
        QStringList { QStringLiteral("e5") });
}

TEST(ServerMerge, SortsNewestFirstKeepingLocalEntriesAheadOnEqualTimes)
{
    const QList<LocalEntry> local {
        entry(QStringLiteral("temp-old"), -2, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-100)),
        entry(QStringLiteral("temp-same"), -1, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    const QList<TimeEntryDTO> server {
        serverEntry(1, QStringLiteral("2025-11-19"), 10, 100, t0),
        serverEntry(2, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(50)),
        serverEntry(3, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    // Ordered by creation time, newest first. At t0, the local temp-same goes ahead of e1 and e3,
    // which keep their listed order between themselves.
    EXPECT_EQ(keys(ServerMerge::mergeServer(local, server, {}, from, to)),
        (QStringList { QStringLiteral("e2"), QStringLiteral("temp-same"), QStringLiteral("e1"), QStringLiteral("e3"),
            QStringLiteral("temp-old") }));

    // Both lists already newest first, as the local list is kept and the service lists: they interleave.
    const QList<LocalEntry> ordered {
        entry(QStringLiteral("temp-new"), -4, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(200)),
        entry(QStringLiteral("temp-mid"), -3, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    const QList<TimeEntryDTO> newestFirst {
        serverEntry(4, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(300)),
        serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(100)),
        serverEntry(6, QStringLiteral("2025-11-19"), 10, 100, t0),
        serverEntry(7, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-50)),
    };
    // temp-new (+200 s) falls between e4 (+300 s) and e5 (+100 s). On the tie at t0, temp-mid goes
    // ahead of e6.
    EXPECT_EQ(keys(ServerMerge::mergeServer(ordered, newestFirst, {}, from, to)),
        (QStringList { QStringLiteral("e4"), QStringLiteral("temp-new"), QStringLiteral("e5"),
            QStringLiteral("temp-mid"), QStringLiteral("e6"), QStringLiteral("e7") }));
}

TEST(ServerMerge, TheFirstLocalEntryOfAnIdIsThePreviousOne)
{
    const QList<LocalEntry> local {
        entry(QStringLiteral("first"), 5, QStringLiteral("2025-11-19"), 10, 100, t0),
        entry(QStringLiteral("second"), 5, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    // Two local entries share id 5. The server's copy merges into the first, and the second leaves
    // the list.
    EXPECT_EQ(keys(ServerMerge::mergeServer(
                  local, { serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0) }, {}, from, to)),
        QStringList { QStringLiteral("first") });
}

TEST(ServerMerge, RunningEntriesJoinTheListOnce)
{
    const TimeEntryDTO listedRunning = runningOnServer(1, t0, std::nullopt);
    const TimeEntryDTO stopped = serverEntry(2, QStringLiteral("2025-11-18"), 10, 100, t0);
    TimeEntryDTO oldRunning = runningOnServer(3, t0.addDays(-20), std::nullopt);
    oldRunning.spentDate = QStringLiteral("2025-10-30");
    const QList<TimeEntryDTO> joined
        = ServerMerge::withRunning({ listedRunning, stopped }, { oldRunning, listedRunning });
    ASSERT_EQ(joined.size(), 3);
    EXPECT_EQ(joined[0].id, 1);
    EXPECT_EQ(joined[1].id, 2);
    EXPECT_EQ(joined[2].id, 3);
    // The running entry of an old day is kept by the merge, though its day lies outside the window.
    const QList<LocalEntry> merged = ServerMerge::mergeServer({}, joined, {}, from, to);
    // Entry 3, dated 2025-10-30, is before from, yet it still comes through the merge.
    EXPECT_EQ(merged.size(), 3);
}

namespace {

// How the refresh's answers and this machine's changes interleaved: what the local entries are when
// the answers are merged, which operations the queue held at some moment after the reads began
// (sent and answered since, so the queue may be empty again), and what the server read back.
struct Order {
    // Names the interleaving in the trace of each failed expectation.
    const char* name;
    QList<LocalEntry> local;
    // Becomes the Protection passed to mergeServer.
    QList<Op> queuedSinceReads;
    QList<TimeEntryDTO> listed;
    QList<TimeEntryDTO> running;
    QStringList keys; // after the merge, in order
    // When empty, no merged entry may run.
    std::optional<QString> runs; // the key of the one entry that runs, if any
};

// Created an hour before t0 and running since ten minutes before t0. hours is the time listed
// besides the run.
TimeEntryDTO runningOnServer(qint64 id, double hours)
{
    TimeEntryDTO e = serverEntry(id, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-3600), hours);
    e.isRunning = true;
    e.timerStartedAt = t0.addSecs(-600);
    return e;
}

} // namespace

TEST(ServerMerge, ARefreshNeverUndoesWhatChangedAfterItsReadsBegan)
{
    // X ran when the list was read; the user stopped it at 1,830 s and the stop was answered.
    const LocalEntry stoppedHere
        = entry(QStringLiteral("X"), 5, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-3600), 1830);
    // Made offline under a temporary id; its create was answered as 42 during the reads.
    const LocalEntry createdHere = entry(QStringLiteral("NEW-KEY"), 42, QStringLiteral("2025-11-19"), 10, 100, t0);
    LocalEntry startedHere = createdHere;
    startedHere.runningSince = t0;
    startedHere.segmentStart = t0;
    // In (a), the queued stop keeps X stopped at 1,830 s though the server shows it running. In
    // (b), queued creates under -1 and 42 keep NEW-KEY though no read lists it. In (c), a queued
    // remove keeps 7 out. In (d), the listed 42 merges into NEW-KEY. In (e), the protected running
    // NEW-KEY makes e8 come in stopped. With nothing queued, X takes the server's running copy.
    const Order orders[] = {
        { "(a) a stop answered between the reads stays a stop", { stoppedHere }, { queued(5, OpAction::stop()) },
            { runningOnServer(5, 0.5) }, {}, { QStringLiteral("X") }, std::nullopt },
        { "(a) protected even where both reads still show it running", { stoppedHere }, { queued(5, OpAction::stop()) },
            { runningOnServer(5, 0.5) }, { runningOnServer(5, 0.5) }, { QStringLiteral("X") }, std::nullopt },
        { "(b) an entry created between the reads stays", { createdHere },
            { queued(-1, OpAction::create(QStringLiteral("NEW-KEY"), false)),
                queued(42, OpAction::create(QStringLiteral("NEW-KEY"), false)) },
            {}, {}, { QStringLiteral("NEW-KEY") }, std::nullopt },
        { "(c) an entry deleted between the reads stays gone", {}, { queued(7, OpAction::remove()) },
            { serverEntry(7, QStringLiteral("2025-11-19"), 10, 100, t0) }, {}, {}, std::nullopt },
        { "(d) an entry created during the reads keeps its key", { createdHere },
            { queued(42, OpAction::create(QStringLiteral("NEW-KEY"), false)) },
            { serverEntry(42, QStringLiteral("2025-11-19"), 10, 100, t0) }, {}, { QStringLiteral("NEW-KEY") },
            std::nullopt },
        { "(e) a timer started between the reads stopped the listed one", { startedHere },
            { queued(42, OpAction::create(QStringLiteral("NEW-KEY"), true)) }, { runningOnServer(8, 0.25) }, {},
            { QStringLiteral("NEW-KEY"), QStringLiteral("e8") }, QStringLiteral("NEW-KEY") },
        { "nothing changed meanwhile: the server's copy wins", { stoppedHere }, {}, { runningOnServer(5, 0.5) },
            { runningOnServer(5, 0.5) }, { QStringLiteral("X") }, QStringLiteral("X") },
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        const QList<LocalEntry> merged = ServerMerge::mergeServer(order.local,
            ServerMerge::withRunning(order.listed, order.running), protectedBy(order.queuedSinceReads), from, to);
        EXPECT_EQ(keys(merged), order.keys);
        QStringList running;
        for (const LocalEntry& e : merged) {
            if (e.isRunning())
                running.append(e.key);
        }
        EXPECT_EQ(running, order.runs ? QStringList { *order.runs } : QStringList {});
        // A protected entry is exactly as this machine has it.
        if (!order.queuedSinceReads.isEmpty()) {
            // Protected entries must come through equal in every field, not merely by key.
            for (const LocalEntry& e : order.local)
                EXPECT_TRUE(merged.contains(e));
        }
        // The next refresh, with nothing queued, finds the server in step and keeps every key.
        QList<TimeEntryDTO> caughtUp;
        for (const LocalEntry& e : merged) {
            // Each merged entry is rebuilt as the server would list it, with its seconds turned
            // into hours, for example 1830 s into 0.508 h.
            TimeEntryDTO s
                = serverEntry(e.id, e.spentDate, e.projectId, e.taskId, e.createdAt, double(e.seconds) / 3600);
            caughtUp.append(s);
        }
        // Merging that list with an empty queue must keep every key, so the keys kept above
        // survive a second refresh.
        EXPECT_EQ(keys(ServerMerge::mergeServer(merged, caughtUp, {}, from, to)), order.keys);
    }
}

TEST(ServerMerge, TheRunningListReadLastDecidesWhatRuns)
{
    const TimeEntryDTO stillRunning = runningOnServer(1, 0.5);
    TimeEntryDTO startedSince = serverEntry(2, QStringLiteral("2025-11-19"), 10, 100, t0, 0.1);
    TimeEntryDTO runningNow = runningOnServer(2, 0.1);
    // Entry 3 is running in the list but absent from the later running read. Entry 2 is stopped in
    // the list but running in the later read. Entry 1 runs in both.
    const QList<TimeEntryDTO> joined = ServerMerge::withRunning(
        { runningOnServer(3, 0.75), startedSince, stillRunning }, { runningNow, stillRunning });
    ASSERT_EQ(joined.size(), 3);
    // Stopped between the reads: taken as stopped, with the time the list gave it.
    EXPECT_FALSE(joined[0].isRunning);
    EXPECT_FALSE(joined[0].runningSince());
    EXPECT_EQ(joined[0].hours, 0.75);
    // 0.75 h becomes 2700 s once the entry is taken as stopped.
    EXPECT_EQ(ServerMerge::localEntry(joined[0], std::nullopt).seconds, 2700);
    // Started between the reads: the running list's copy.
    EXPECT_EQ(joined[1], runningNow);
    EXPECT_EQ(joined[2], stillRunning);
}

namespace {

// A create whose attempt went out at t0 with the values of serverEntry(…, day, 10, 100, …, 0.5).
Op createSent(const char* id, bool inflight, bool unanswered)
{
    // Every createSent op targets the temporary id -1 and the local key NEW-KEY. The sent values
    // give 1800 s, which matches the 0.5 h of the server copies below.
    Op op = queued(-1, OpAction::create(QStringLiteral("NEW-KEY"), false));
    op.id = QString::fromLatin1(id);
    op.inflight = inflight;
    // unanswered marks an attempt whose answer never came. Together with inflight, it decides
    // whether the create is still undecided.
    op.sent = OpSent { t0, unanswered, SentEntry { 10, 100, QStringLiteral("2025-11-19"), QString(), 1800 } };
    return op;
}

QList<qint64> idsOf(const QList<TimeEntryDTO>& entries)
{
    QList<qint64> out;
    for (const TimeEntryDTO& entry : entries)
        out.append(entry.id);
    return out;
}

} // namespace

TEST(ServerMerge, ACopyThatMayBeTheWorkOfAnUndecidedCreateIsHeldBack)
{
    const QString day = QStringLiteral("2025-11-19");
    const LocalEntry made = entry(QStringLiteral("NEW-KEY"), -1, day, 10, 100, t0);
    const LocalEntry known = entry(QStringLiteral("e7"), 7, day, 10, 100, t0.addSecs(-600));
    const Op inFlight = createSent("c", true, true);
    const Op answerLost = createSent("c", false, true);
    const Op answered = createSent("c", false, false);
    Op notSentYet = inFlight;
    notSentYet.inflight = false;
    notSentYet.sent.reset();
    const TimeEntryDTO copy = serverEntry(42, day, 10, 100, t0, 0.5);
    const TimeEntryDTO twin = serverEntry(45, day, 10, 100, t0.addSecs(30), 0.5);
    const TimeEntryDTO otherTask = serverEntry(43, day, 10, 101, t0, 0.5);
    const TimeEntryDTO otherDay = serverEntry(44, QStringLiteral("2025-11-18"), 10, 100, t0, 0.5);
    const TimeEntryDTO otherTime = serverEntry(48, day, 10, 100, t0, 0.75);
    const TimeEntryDTO knownCopy = serverEntry(7, day, 10, 100, t0.addSecs(-600), 0.5);
    TimeEntryDTO undated = copy;
    undated.id = 49;
    undated.createdAt.reset();
    // The server's clock a few seconds behind ours before any answer showed by how much, and an
    // entry made a minute before the first attempt.
    const TimeEntryDTO skewed = serverEntry(46, day, 10, 100, t0.addSecs(-LostAnswers::unmeasuredMarginSeconds), 0.5);
    const TimeEntryDTO older = serverEntry(47, day, 10, 100, t0.addSecs(-60), 0.5);
    const TimeEntryDTO later = serverEntry(50, day, 10, 100, t0.addSecs(600), 0.5);

    const struct {
        const char* name;
        QList<Op> queue;
        QList<TimeEntryDTO> server;
        QList<qint64> shown;
        // False where no answer has yet shown how far the server's clock is from ours.
        bool clockKnown = true;
    } cases[] = {
        { "an entry alike is the work of the create in flight", { inFlight },
            { knownCopy, copy, otherTask, otherDay, otherTime }, { 7, 43, 44, 48 } },
        { "or of a create whose answer never came", { answerLost }, { copy }, {} },
        { "every entry alike waits for the create's outcome", { inFlight }, { copy, twin }, {} },
        { "a create not sent yet made nothing", { notSentYet }, { copy }, { 42 } },
        { "nor one whose last attempt was answered", { answered }, { copy }, { 42 } },
        { "an update is no create", { queued(-1) }, { copy }, { 42 } },
        { "the server's clock may lag ours a few seconds", { inFlight }, { skewed }, {}, false },
        { "an entry made before the first attempt went out is another", { inFlight }, { older }, { 47 } },
        { "and one made after the attempt's deadline", { inFlight }, { later }, { 50 } },
        { "an entry without a creation time is never held", { inFlight }, { undated }, { 49 } },
        { "nor one discarded here whose delete waits", { inFlight, queued(42, OpAction::remove()) }, { copy }, { 42 } },
    };
    for (const auto& c : cases) {
        // Both local entries are passed, so a server copy of the known id 7 counts as already
        // accounted for and is shown.
        const ServerMerge::HeldBack split = ServerMerge::holdBack(c.server, { made, known }, c.queue, c.clockKnown);
        EXPECT_EQ(idsOf(split.shown), c.shown) << c.name;
        // Every server entry lands in exactly one of the two lists.
        EXPECT_EQ(split.shown.size() + split.held.size(), c.server.size()) << c.name;
    }
}

TEST(ServerMerge, AHeldEntryComesInOnceNoCreateMayHaveMadeIt)
{
    const QString day = QStringLiteral("2025-11-19");
    const TimeEntryDTO made = serverEntry(42, day, 10, 100, t0, 0.5);
    const TimeEntryDTO elsewhere = serverEntry(45, day, 10, 100, t0.addSecs(30), 0.5);
    const QList<ServerMerge::HeldEntry> held { { made, { QStringLiteral("c") } },
        { elsewhere, { QStringLiteral("c"), QStringLiteral("d") } } };

    // While both creates are undecided nothing is released.
    const ServerMerge::Released waiting
        = ServerMerge::release(held, { createSent("c", true, true), createSent("d", false, true) });
    // Entry 42 waits on "c", which is in flight, and 45 waits on "c" and "d". Both creates stay in
    // the queue, so both entries stay held.
    EXPECT_EQ(waiting.held, held);
    EXPECT_TRUE(waiting.released.isEmpty());

    // "c" was answered with 42, which its local entry now bears: only the other entry comes in.
    const ServerMerge::Released afterC = ServerMerge::release(held, { createSent("d", false, true) });
    EXPECT_EQ(idsOf(afterC.released), QList<qint64> { 42 });
    ASSERT_EQ(afterC.held.size(), 1);
    EXPECT_EQ(afterC.held[0].creates, QStringList { QStringLiteral("d") });
    const ServerMerge::Released afterBoth = ServerMerge::release(held, {});
    const LocalEntry answered = entry(QStringLiteral("NEW-KEY"), 42, day, 10, 100, t0);
    const QList<LocalEntry> admitted = ServerMerge::admit({ answered }, afterBoth.released, {});
    // The released 42 merges into the local NEW-KEY, which already bears that id. Entry 45 comes
    // in as e45, ahead because it was created 30 s later.
    EXPECT_EQ(keys(admitted), (QStringList { QStringLiteral("e45"), QStringLiteral("NEW-KEY") }));
    // An entry the user discarded while its create was on its way stays out: its delete waits.
    EXPECT_TRUE(ServerMerge::admit({}, { made }, { queued(42, OpAction::remove()) }).isEmpty());
}

TEST(ServerMerge, AnEntryListedTwiceIsMergedOnce)
{
    const TimeEntryDTO e = serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0);
    // The second copy of entry 5 adds nothing.
    EXPECT_EQ(keys(ServerMerge::mergeServer({}, { e, e }, {}, from, to)), QStringList { QStringLiteral("e5") });
}

TEST(ServerMerge, WithoutEvidenceOfDeletionNothingIsDropped)
{
    const LocalEntry inWindow = entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0);
    // The last argument decides whether absence from the server's list drops an in-window entry:
    // true drops e5, false keeps it as it is.
    EXPECT_TRUE(ServerMerge::mergeServer({ inWindow }, {}, {}, from, to, true).isEmpty());
    EXPECT_EQ(ServerMerge::mergeServer({ inWindow }, {}, {}, from, to, false), QList<LocalEntry> { inWindow });
}

TEST(ServerMerge, TheMergedListHoldsNoRoomForTheCopiesItReplaced)
{
    // A later refresh: the server sends again every entry the model already holds.
    QList<LocalEntry> local;
    QList<TimeEntryDTO> server;
    for (qint64 id = 1; id <= 200; ++id) {
        local.append(entry(QStringLiteral("key %1").arg(id), id, QStringLiteral("2025-11-19"), 10, 100, t0));
        server.append(serverEntry(id, QStringLiteral("2025-11-19"), 10, 100, t0));
    }
    // The server sends all 200 entries again, each replacing its local copy by id.
    const QList<LocalEntry> merged = ServerMerge::mergeServer(local, server, protectedBy({}), from, to);
    ASSERT_EQ(merged.size(), 200);
    // Below 300, so the result was not grown to hold both the 200 originals and their 200
    // replacements.
    EXPECT_LT(merged.capacity(), 300);
}
