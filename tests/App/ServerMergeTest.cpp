#include "App/ServerMerge.h"
#include "ModelFixtures.h"
#include "ScriptedServer.h"
#include "support/RecordIds.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

const QDateTime t0(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);
const QString from = QStringLiteral("2025-11-05");
const QString to = QStringLiteral("2025-11-20");

TimeEntryDTO runningOnServer(qint64 id, const QDateTime& timerStartedAt, std::optional<double> hoursWithoutTimer)
{
    TimeEntryDTO e = serverEntry(id, QStringLiteral("2025-11-19"), 10, 100, t0, 7);
    e.isRunning = true;
    e.timerStartedAt = timerStartedAt;
    e.hoursWithoutTimer = hoursWithoutTimer;
    return e;
}

Op queued(qint64 entryId, OpAction action = OpAction::update({EntryField::Notes}))
{
    return Op::make(entryId, std::move(action), t0);
}

} // namespace

TEST(ServerMerge, AnEntrySeenForTheFirstTimeTakesEveryFieldFromTheServer)
{
    TimeEntryDTO s = serverEntry(42, QStringLiteral("2025-11-18"), 20, 200, t0.addSecs(-60), 1.2345);
    s.isLocked = true;
    const LocalEntry e = ServerMerge::localEntry(s, std::nullopt);
    EXPECT_EQ(e.key, u"e42");
    EXPECT_EQ(e.id, 42);
    EXPECT_EQ(e.spentDate, u"2025-11-18");
    EXPECT_EQ(e.projectId, 20);
    EXPECT_EQ(e.projectName, u"Project 20");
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
    EXPECT_EQ(undated.createdAt, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(undated.notes, u"Logo");
}

TEST(ServerMerge, ALaterCopyKeepsTheLocalKeyAndCreationTimeAndClearsTheRefusal)
{
    LocalEntry previous = entry(QStringLiteral("LOCAL-KEY"), 42, QStringLiteral("2025-11-18"), 10, 100, t0.addDays(-2));
    previous.error = QStringLiteral("Refused");
    TimeEntryDTO s = serverEntry(42, QStringLiteral("2025-11-17"), 10, 100, t0, 2);
    EXPECT_EQ(ServerMerge::localEntry(s, previous).key, u"LOCAL-KEY");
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
    const struct {
        std::optional<QDateTime> localStart;
        std::optional<QDateTime> localSegment;
        QDateTime runningSince;
        QDateTime segmentStart;
    } cases[] = {
        {serverStart.addSecs(30), serverRun.addSecs(5), serverStart.addSecs(30), serverRun.addSecs(5)},
        {serverStart.addSecs(-36), std::nullopt, serverStart.addSecs(-36), serverRun},
        {serverStart.addSecs(40), serverRun.addSecs(40), serverStart, serverRun.addSecs(40)},
        {std::nullopt, std::nullopt, serverStart, serverRun},
    };
    for (const auto& c : cases) {
        LocalEntry previous = entry(QStringLiteral("k"), 5, QStringLiteral("2025-11-19"), 10, 100, t0, 0, c.localStart);
        previous.segmentStart = c.localSegment;
        const LocalEntry e = ServerMerge::localEntry(runningOnServer(5, serverRun, 0.5), previous);
        EXPECT_EQ(e.runningSince, c.runningSince);
        EXPECT_EQ(e.segmentStart, c.segmentStart);
        // Running: only the time before the current run counts, whatever the hours say.
        EXPECT_EQ(e.seconds, 1800);
    }
    EXPECT_EQ(ServerMerge::localEntry(runningOnServer(5, serverRun, std::nullopt), std::nullopt).seconds, 0);

    // Stopped on the server: stopped here too, with the server's hours.
    LocalEntry local = entry(QStringLiteral("k"), 5, QStringLiteral("2025-11-19"), 10, 100, t0, 0, serverStart);
    const LocalEntry stopped = ServerMerge::localEntry(serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0, 0.25), local);
    EXPECT_FALSE(stopped.runningSince);
    EXPECT_FALSE(stopped.segmentStart);
    EXPECT_EQ(stopped.seconds, 900);
}

TEST(ServerMerge, KeepsWhatTheServerCannotJudgeAndDropsWhatItDeleted)
{
    const QList<LocalEntry> local{
        entry(QStringLiteral("temp"), -1, QStringLiteral("2025-11-19"), 10, 100, t0),
        entry(QStringLiteral("queued"), 5, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("gone"), 6, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("old"), 7, QStringLiteral("2025-11-04"), 10, 100, t0),
        entry(QStringLiteral("later"), 8, QStringLiteral("2025-11-21"), 10, 100, t0),
        entry(QStringLiteral("first day"), 9, from, 10, 100, t0),
        entry(QStringLiteral("last day"), 10, to, 10, 100, t0),
    };
    const QList<LocalEntry> merged = ServerMerge::mergeServer(local, {}, {queued(5)}, from, to);
    EXPECT_EQ(keys(merged), (QStringList{QStringLiteral("temp"), QStringLiteral("queued"), QStringLiteral("old"), QStringLiteral("later")}));
}

TEST(ServerMerge, AnEntryWithAQueuedChangeStaysExactlyAsItIs)
{
    LocalEntry local = entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0);
    local.notes = QStringLiteral("Mine");
    local.error = QStringLiteral("Refused");
    TimeEntryDTO s = serverEntry(5, QStringLiteral("2025-11-18"), 10, 100, t0, 3);
    s.isLocked = true;
    s.notes = QStringLiteral("Theirs");

    const QList<LocalEntry> kept = ServerMerge::mergeServer({local}, {s}, {queued(5)}, from, to);
    EXPECT_EQ(kept, QList<LocalEntry>{local});

    const QList<LocalEntry> rebuilt = ServerMerge::mergeServer({local}, {s}, {queued(6)}, from, to);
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
    EXPECT_EQ(keys(ServerMerge::mergeServer({}, {discarded, other}, {queued(5, OpAction::remove())}, from, to)),
        QStringList{QStringLiteral("e6")});
    // Another kind of change of an entry missing here does not hide the server's copy.
    EXPECT_EQ(keys(ServerMerge::mergeServer({}, {discarded}, {queued(5)}, from, to)), QStringList{QStringLiteral("e5")});
}

TEST(ServerMerge, SortsNewestFirstKeepingLocalEntriesAheadOnEqualTimes)
{
    const QList<LocalEntry> local{
        entry(QStringLiteral("temp-old"), -2, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(-100)),
        entry(QStringLiteral("temp-same"), -1, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    const QList<TimeEntryDTO> server{
        serverEntry(1, QStringLiteral("2025-11-19"), 10, 100, t0),
        serverEntry(2, QStringLiteral("2025-11-19"), 10, 100, t0.addSecs(50)),
        serverEntry(3, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    EXPECT_EQ(keys(ServerMerge::mergeServer(local, server, {}, from, to)),
        (QStringList{QStringLiteral("e2"), QStringLiteral("temp-same"), QStringLiteral("e1"), QStringLiteral("e3"),
            QStringLiteral("temp-old")}));
}

TEST(ServerMerge, TheFirstLocalEntryOfAnIdIsThePreviousOne)
{
    const QList<LocalEntry> local{
        entry(QStringLiteral("first"), 5, QStringLiteral("2025-11-19"), 10, 100, t0),
        entry(QStringLiteral("second"), 5, QStringLiteral("2025-11-19"), 10, 100, t0),
    };
    EXPECT_EQ(keys(ServerMerge::mergeServer(local, {serverEntry(5, QStringLiteral("2025-11-19"), 10, 100, t0)}, {}, from, to)),
        QStringList{QStringLiteral("first")});
}

TEST(ServerMerge, RunningEntriesJoinTheListOnce)
{
    const TimeEntryDTO listedRunning = runningOnServer(1, t0, std::nullopt);
    const TimeEntryDTO stopped = serverEntry(2, QStringLiteral("2025-11-18"), 10, 100, t0);
    TimeEntryDTO oldRunning = runningOnServer(3, t0.addDays(-20), std::nullopt);
    oldRunning.spentDate = QStringLiteral("2025-10-30");
    const QList<TimeEntryDTO> joined = ServerMerge::withRunning({listedRunning, stopped}, {oldRunning, listedRunning});
    ASSERT_EQ(joined.size(), 3);
    EXPECT_EQ(joined[0].id, 1);
    EXPECT_EQ(joined[1].id, 2);
    EXPECT_EQ(joined[2].id, 3);
    // The running entry of an old day is kept by the merge, though its day lies outside the window.
    const QList<LocalEntry> merged = ServerMerge::mergeServer({}, joined, {}, from, to);
    EXPECT_EQ(merged.size(), 3);
}
