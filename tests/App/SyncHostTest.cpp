/*
 * Checks how AppModel applies the sync engine's reports once it is the engine's host: created
 * entries, server copies, deletions, refusals and status changes. Each test seeds the persisted
 * state with entries and a queue of operations, launches the model and then calls the SyncHost
 * methods directly, as the engine would. Assertions read the model's entries, banner, phase and
 * status. They also count the state saves made by the end of a turn, so a report that changes
 * nothing can be told from one that saves. Tests that try a second scenario reset the model and
 * launch again from freshly saved state.
 */
#include "App/SyncEngine.h"
#include "ModelFixtures.h"
#include "Net/AuthSession.h"
#include "ScriptedServer.h"
#include "support/AwaitTask.h"
#include "support/FakeSyncHost.h"

#include <QSignalSpy>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// The model as the sync engine sees it, signed in, with `entries` and `queue`. The refresh's
// requests stay unanswered, so nothing but the reports changes the entries.
class ModelAsSyncHost : public ModelTest {
protected:
    // The state is saved before makeModel so that the seeded entries and queue are what the model
    // starts from.
    SyncHost& launchWith(QList<LocalEntry> entries, QList<Op> queue = {})
    {
        PersistedState state;
        state.entries = std::move(entries);
        state.queue = std::move(queue);
        saveState(state);
        storeCredentials(m_services.credentials());
        AppModel& model = makeModel(false);
        launch();
        // The host is reached through the model's own sync engine, so every report lands in the
        // same model that model() returns.
        return *model.sync().host();
    }

    AppModel& model() { return *m_model; }
    // Saves made by the end of the current turn.
    qsizetype saves() const
    {
        // Ending the turn first lets any save still pending in it land before the count is read.
        endTurn();
        return m_services.state->saves().size();
    }

    // One instant shared by a test's entries and server copies, so their times compare exactly;
    // for example, t0.addSecs(-3600) is one hour before it.
    QDateTime t0 = now();
};

// Builds a queued operation for entryId whose id is "op-" and the entry id, for example "op-5",
// with a notes update as the default action. Tests queue it to show that something of the entry
// still waits, or pass it to rejected() as the refused operation.
Op waiting(qint64 entryId, OpAction action = OpAction::update({ EntryField::Notes }))
{
    return Op { QStringLiteral("op-%1").arg(entryId), entryId, std::move(action), 0,
        QDateTime(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC), QDateTime(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC),
        true };
}

} // namespace

// A local entry with id -1 has not reached the server yet. The server's answer differs in day,
// project, task, notes and start, yet only its id (42) and its lock are taken, and exactly one
// save follows.
TEST_F(ModelAsSyncHost, ACreatedEntryTakesTheServersIdAndLockOnly)
{
    LocalEntry running
        = entry(QStringLiteral("LOCAL"), -1, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0.addSecs(-30));
    running.notes = QStringLiteral("Mine");
    SyncHost& host = launchWith({ running, entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, t0) });
    TimeEntryDTO server = serverEntry(42, QStringLiteral("2025-11-20"), 30, 300, t0.addSecs(5), 3);
    server.isLocked = true;
    server.notes = QStringLiteral("Theirs");

    const qsizetype before = saves();
    // The -1 names the local entry the create was sent for, matching running's id.
    host.entryCreated(-1, server);
    LocalEntry expected = running;
    expected.id = 42;
    expected.isLocked = true;
    EXPECT_EQ(model().entries().first(), expected);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_TRUE(savedAsShown());

    // The entry was removed while its create was on its way: nothing changes.
    QSignalSpy changes(&model(), &AppModel::entriesChanged);
    // No entry has id -7, so the report finds nothing: no entriesChanged signal, and the save
    // count stays at before + 1.
    host.entryCreated(-7, server);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(saves(), before + 1);
}

// A refresh brought the server's copy (id 42) before the create was answered. The local entry
// keeps its key LOCAL and takes id 42, and the copy is dropped, leaving one entry.
TEST_F(ModelAsSyncHost, ACreatedEntryReplacesTheCopyARefreshBroughtWhileItWasOnItsWay)
{
    const LocalEntry mine = entry(QStringLiteral("LOCAL"), -1, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0);
    const LocalEntry copy = entry(QStringLiteral("e42"), 42, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0);
    const TimeEntryDTO server = serverEntry(42, QStringLiteral("2025-11-19"), 10, 100, t0);

    SyncHost& host = launchWith({ copy, mine });
    host.entryCreated(-1, server);
    ASSERT_EQ(model().entries().size(), 1);
    EXPECT_EQ(model().entries()[0].key, u"LOCAL");
    EXPECT_EQ(model().entries()[0].id, 42);
    EXPECT_TRUE(savedAsShown());

    // Discarded meanwhile: its delete now waits for the server's id, and the copy goes too.
    m_model.reset();
    // Only the copy is left, with a remove for id 42 queued, as for an entry discarded before its
    // create was answered.
    SyncHost& discarded = launchWith({ copy }, { waiting(42, OpAction::remove()) });
    discarded.entryCreated(-1, server);
    EXPECT_TRUE(model().entries().isEmpty());
    EXPECT_TRUE(savedAsShown());

    // Without the delete, an entry of that id is left alone.
    m_model.reset();
    SyncHost& unrelated = launchWith({ copy });
    unrelated.entryCreated(-1, server);
    EXPECT_EQ(model().entries(), QList<LocalEntry> { copy });
}

// While an update for id 5 is queued, the server's notes and day must not overwrite the local
// ones, so only the lock is taken. With only id 6 queued, the entry is rebuilt from the server
// copy but keeps its local key.
TEST_F(ModelAsSyncHost, AServerCopyReplacesTheEntryOnlyWhenNothingOfItWaits)
{
    LocalEntry local = entry(QStringLiteral("LOCAL"), 5, QStringLiteral("2025-11-18"), 10, 100, t0);
    local.notes = QStringLiteral("Mine");
    TimeEntryDTO server = serverEntry(5, QStringLiteral("2025-11-17"), 10, 100, t0, 2);
    server.notes = QStringLiteral("Theirs");
    server.isLocked = true;

    // The operation just sent is still queued: only the lock is taken.
    SyncHost& host = launchWith({ local }, { waiting(5) });
    host.entryFromServer(server);
    LocalEntry locked = local;
    locked.isLocked = true;
    EXPECT_EQ(model().entries(), QList<LocalEntry> { locked });
    EXPECT_TRUE(savedAsShown());

    m_model.reset();
    // The queued operation belongs to entry 6, so nothing of entry 5 waits.
    SyncHost& idle = launchWith({ local }, { waiting(6) });
    idle.entryFromServer(server);
    const LocalEntry& rebuilt = model().entries().first();
    EXPECT_EQ(rebuilt.key, u"LOCAL");
    EXPECT_EQ(rebuilt.notes, u"Theirs");
    EXPECT_EQ(rebuilt.spentDate, u"2025-11-17");
    // The server copy was made with 2 hours: 2 × 3600 = 7200 seconds.
    EXPECT_EQ(rebuilt.seconds, 7200);
    EXPECT_TRUE(rebuilt.isLocked);

    QSignalSpy changes(&model(), &AppModel::entriesChanged);
    const qsizetype before = saves();
    // No local entry has id 99, so the copy is ignored: no signal, no save.
    server.id = 99;
    idle.entryFromServer(server);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(saves(), before);
}

// Every entry with the deleted id goes; here a and c share id 5, so only b is left.
TEST_F(ModelAsSyncHost, ADeletedEntryGoesWithEveryCopyAndTheStateIsSavedEvenWhenNoneWasThere)
{
    SyncHost& host = launchWith({ entry(QStringLiteral("a"), 5, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("b"), 6, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("c"), 5, QStringLiteral("2025-11-18"), 10, 100, t0) });
    host.entryDeleted(5);
    ASSERT_EQ(model().entries().size(), 1);
    EXPECT_EQ(model().entries()[0].key, u"b");

    const qsizetype before = saves();
    // Id 77 matches no entry, yet the state is still saved once.
    host.entryDeleted(77);
    EXPECT_EQ(saves(), before + 1);
}

// Only the first entry with the refused operation's id is marked: a and b both have id 5, but b
// gets no error. The banner puts the server's reason after a fixed prefix and offers no undo.
TEST_F(ModelAsSyncHost, ARefusalMarksTheEntryAndAlwaysShowsTheServersReason)
{
    SyncHost& host = launchWith({ entry(QStringLiteral("a"), 5, QStringLiteral("2025-11-18"), 10, 100, t0),
        entry(QStringLiteral("b"), 5, QStringLiteral("2025-11-18"), 10, 100, t0) });
    host.rejected(waiting(5), QStringLiteral("The entry is locked."), std::nullopt);
    EXPECT_EQ(model().entries()[0].error, QStringLiteral("The entry is locked."));
    EXPECT_FALSE(model().entries()[1].error);
    ASSERT_TRUE(model().banner());
    EXPECT_EQ(model().banner()->text, u"Quillmoor refused a change: The entry is locked.");
    EXPECT_TRUE(model().banner()->isError);
    EXPECT_FALSE(model().banner()->undoEntryKey);
    EXPECT_TRUE(savedAsShown());

    // An entry that no longer exists: the reason is still shown and the state saved.
    const qsizetype before = saves();
    // Id 77 matches nothing; the banner is replaced with the new reason, and one save still
    // follows.
    host.rejected(waiting(77), QStringLiteral("No such project."), std::nullopt);
    EXPECT_EQ(model().banner()->text, u"Quillmoor refused a change: No such project.");
    EXPECT_EQ(saves(), before + 1);
}

// The server copy passed with the refusal restores entry 6. Its 0.25 hours become 0.25 × 3600 =
// 900 seconds, which today's total gains.
TEST_F(ModelAsSyncHost, ARefusedDeleteBringsTheEntryBackWithTheReason)
{
    const QString day = QStringLiteral("2025-11-19");
    // Undone here ("b" left the list), its delete refused there.
    SyncHost& host = launchWith({ entry(QStringLiteral("a"), 5, day, 10, 100, t0, 1800),
        entry(QStringLiteral("c"), 7, day, 10, 100, t0.addSecs(-7200), 1800) });
    const qint64 before = model().todayTotal(t0);
    host.rejected(waiting(6, OpAction::remove()), QStringLiteral("Time entries of a closed week can't be changed."),
        serverEntry(6, day, 10, 100, t0.addSecs(-3600), 0.25));

    ASSERT_EQ(model().entries().size(), 3);
    // Back at its place among the others, newest first, marked with the reason.
    const LocalEntry& back = model().entries()[1];
    EXPECT_EQ(back.id, 6);
    EXPECT_EQ(back.seconds, 900);
    EXPECT_EQ(back.error, QStringLiteral("Time entries of a closed week can't be changed."));
    EXPECT_EQ(model().todayTotal(t0), before + 900);
    ASSERT_TRUE(model().banner());
    EXPECT_EQ(model().banner()->text, u"Quillmoor refused a change: Time entries of a closed week can't be changed.");
    EXPECT_TRUE(savedAsShown());
}

// The server's copy says entry 5 still runs, started 30 minutes before t0. With no other timer,
// the local entry runs again. When b, a local timer with id -1, already runs, a stays stopped and
// b remains the running one.
TEST_F(ModelAsSyncHost, ARefusedStopRunsOnAsTheServerKeepsItUnlessAnotherTimerStartedHere)
{
    const QString day = QStringLiteral("2025-11-19");
    TimeEntryDTO stillRunning = serverEntry(5, day, 10, 100, t0.addSecs(-3600), 0.5);
    stillRunning.isRunning = true;
    stillRunning.hoursWithoutTimer = 0;
    stillRunning.timerStartedAt = t0.addSecs(-1800);
    // SCOPED_TRACE tags any failure with the case being run.
    for (const bool otherTimer : { false, true }) {
        SCOPED_TRACE(otherTimer ? "another timer runs here" : "no other timer");
        QList<LocalEntry> entries { entry(QStringLiteral("a"), 5, day, 10, 100, t0.addSecs(-3600), 1800) };
        if (otherTimer)
            entries.prepend(entry(QStringLiteral("b"), -1, day, 20, 200, t0, 0, t0));
        SyncHost& host = launchWith(entries);
        host.rejected(waiting(5, OpAction::stop()), QStringLiteral("Closed week."), stillRunning);

        const LocalEntry& refused = model().entries().back();
        EXPECT_EQ(refused.isRunning(), !otherTimer);
        // Nothing here differs from the server: nothing for the user to remove.
        EXPECT_FALSE(refused.error);
        ASSERT_TRUE(model().banner());
        EXPECT_EQ(model().banner()->text, u"Quillmoor refused a change: Closed week.");
        ASSERT_TRUE(model().running());
        EXPECT_EQ(model().running()->key, otherTimer ? u"b" : u"a");
    }
}

// Repeated statuses are not signalled again: Syncing is already current, and the second Offline
// matches the first, so only one signal is counted. A SignedOut report ends the sign-in only after
// the token session has dropped its credentials.
TEST_F(ModelAsSyncHost, StatusReportsAndTheSignInTheServerEnded)
{
    const QList<LocalEntry> entries { entry(QStringLiteral("a"), 5, QStringLiteral("2025-11-18"), 10, 100, t0) };
    const QList<Op> queue { waiting(5) };
    SyncHost& host = launchWith(entries, queue);
    QSignalSpy statuses(&model(), &AppModel::syncStatusDidChange);
    // The engine is sending the waiting change: it has reported syncing already.
    ASSERT_EQ(model().syncStatus(), SyncStatus::Syncing);
    host.syncStatusChanged(SyncStatus::Syncing);
    EXPECT_EQ(statuses.count(), 0);
    host.syncStatusChanged(SyncStatus::Offline);
    host.syncStatusChanged(SyncStatus::Offline);
    EXPECT_EQ(statuses.count(), 1);

    // Refused while the token session still holds credentials: only the status changes.
    host.syncStatusChanged(SyncStatus::SignedOut);
    // Pumping gives any deferred reaction to the report time to run before phase and error are
    // checked.
    pump(20ms);
    EXPECT_EQ(model().syncStatus(), SyncStatus::SignedOut);
    EXPECT_EQ(model().phase(), Phase::Ready);
    EXPECT_FALSE(model().signInError());

    // Once the session has dropped them, the server has ended the sign-in: local data stays.
    ASSERT_TRUE(await(model().auth().end()).succeeded());
    host.syncStatusChanged(SyncStatus::SignedOut);
    ASSERT_TRUE(waitUntil([&] { return model().phase() == Phase::SignedOut; }));
    EXPECT_EQ(model().signInError(),
        QStringLiteral("Your Quillmoor sign-in ended. Sign in again: changes made on this computer are kept."));
    // The entries, the outbox and the stored queue all keep the one waiting operation, so nothing
    // made locally is lost by the sign-out.
    EXPECT_EQ(model().entries(), entries);
    EXPECT_EQ(model().outbox().size(), 1);
    EXPECT_EQ(m_services.state->stored()->queue.size(), 1);
}

// With empty saved state the model starts signed out; a SignedOut report then leaves the phase as
// it is and sets no sign-in error.
TEST_F(ModelAsSyncHost, OutsideTheReadyPhaseARefusalEndsNothing)
{
    saveState({});
    AppModel& signedOut = makeModel(false);
    launch();
    ASSERT_EQ(signedOut.phase(), Phase::SignedOut);
    signedOut.sync().host()->syncStatusChanged(SyncStatus::SignedOut);
    pump(20ms);
    EXPECT_EQ(signedOut.phase(), Phase::SignedOut);
    EXPECT_FALSE(signedOut.signInError());
}

// The created entry comes back running from t0. e7, started 600 seconds earlier elsewhere, is
// stopped with those 600 seconds counted. MINE runs on as the created entry, and e8 keeps running
// because its restart is still queued.
TEST_F(ModelAsSyncHost, ATimerTheServiceShowsRunningStopsTheOthersItStopped)
{
    // A timer started elsewhere, brought in by a refresh while this one's create was on its way.
    const LocalEntry elsewhere
        = entry(QStringLiteral("e7"), 7, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0.addSecs(-600));
    const LocalEntry mine
        = entry(QStringLiteral("MINE"), -1, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0.addSecs(-60));
    // And one whose own start still waits: what runs of it here is newer than the service's word.
    const LocalEntry waiting
        = entry(QStringLiteral("e8"), 8, QStringLiteral("2025-11-19"), 10, 100, t0, 0, t0.addSecs(-30));
    // ::waiting names the helper function, because the local variable waiting hides it in this
    // scope.
    SyncHost& host = launchWith({ mine, elsewhere, waiting }, { ::waiting(8, OpAction::restart()) });
    TimeEntryDTO created = serverEntry(42, QStringLiteral("2025-11-19"), 10, 100, t0, 0);
    created.isRunning = true;
    created.timerStartedAt = t0;
    created.hoursWithoutTimer = 0;
    host.entryCreated(-1, created);

    // Looks an entry up by key among the model's current entries, which are read again on each
    // call.
    const auto byKey = [&](const char* key) {
        return *std::find_if(model().entries().cbegin(), model().entries().cend(),
            [&](const LocalEntry& e) { return e.key == QString::fromLatin1(key); });
    };
    EXPECT_FALSE(byKey("e7").isRunning());
    EXPECT_EQ(byKey("e7").seconds, 600);
    EXPECT_TRUE(byKey("MINE").isRunning());
    EXPECT_TRUE(byKey("e8").isRunning());
}
