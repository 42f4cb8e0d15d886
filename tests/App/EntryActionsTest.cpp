/*
 * Tests the user actions of AppModel on time entries (starting, stopping, restarting, discarding
 * and undoing) against a model built by the ReadyModelTest fixture's ready() from a list of
 * entries, a write-access flag and an already queued outbox. Each test reads what an action leaves
 * behind: the entries list, the outbox of operations queued for the server, the banner, and
 * savedAsShown(). letSyncRun() then lets the sync engine send, and writes() or describedWrites()
 * list the requests it made, so a test can tell what was queued from what actually went out. Tests
 * that loop over cases call m_model.reset() before each ready().
 */
#include "ReadyModel.h"

#include "Core/TimerMath.h"

#include <QSignalSpy>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

using EntryActions = ReadyModelTest;

// The banner text every refused timer action must show, compared whole, so any change to the
// model's wording must be copied here.
const QString readOnly
    = QStringLiteral("This connection can only read. Sign out, then sign in again with « Allow changes » ticked.");

// An entry of the catalog's Acme Logo pair.
LocalEntry logoEntry(const QString& key, qint64 id, const QString& day, const QDateTime& createdAt,
    qint64 seconds = 1800, std::optional<QDateTime> runningSince = std::nullopt)
{
    // Project 10 and task 100 are the pair the tests expect from acmeLogo(), so restarting this
    // entry as a new one must reproduce its project, task, client and notes.
    LocalEntry e = entry(key, id, day, 10, 100, createdAt, seconds, runningSince);
    e.projectName = QStringLiteral("Logo");
    e.clientId = 1;
    e.clientName = QStringLiteral("Acme");
    e.taskName = QStringLiteral("Design review");
    e.notes = QStringLiteral("sketches");
    return e;
}

} // namespace

TEST_F(EntryActions, StartingATimerStopsTheRunningOneFirst)
{
    // Entry 5 is on another pair (20/200), was created an hour ago, has 600 s stored and has been
    // running for 1,200 s.
    AppModel& model
        = ready({ entry(QStringLiteral("e5"), 5, today, 20, 200, now().addSecs(-3600), 600, now().addSecs(-1200)) });
    // After this advance the running timer has run 1,230 s, and now() is the moment the new timer
    // starts.
    m_services.clock.advance(30s);

    // The notes carry a tab, line breaks and a trailing U+2003 em space, so trimming has to treat
    // Unicode blanks as whitespace, not only ASCII ones.
    model.startTimer(acmeLogo(), QStringLiteral(" \n\tlogo  sketches\u2003\n"));

    ASSERT_EQ(model.entries().size(), 2);
    // The new entry is put at the front of the list, ahead of the one it stopped.
    const LocalEntry& started = model.entries()[0];
    // -1 is the first temporary id, because no id in use is negative yet.
    EXPECT_EQ(started.id, -1);
    EXPECT_EQ(started.spentDate, today);
    EXPECT_EQ(started.projectId, 10);
    EXPECT_EQ(started.taskId, 100);
    EXPECT_EQ(started.clientId, 1);
    EXPECT_EQ(started.clientName, u"Acme");
    EXPECT_EQ(started.taskName, u"Design review");
    // Blanks and line breaks go from both ends, inner blanks stay.
    EXPECT_EQ(started.notes, u"logo  sketches");
    EXPECT_EQ(started.seconds, 0);
    EXPECT_EQ(started.runningSince, now());
    EXPECT_EQ(started.segmentStart, now());
    EXPECT_EQ(started.createdAt, now());
    EXPECT_FALSE(started.isLocked);
    EXPECT_FALSE(started.key.isEmpty());

    const LocalEntry& stopped = model.entries()[1];
    EXPECT_FALSE(stopped.isRunning());
    EXPECT_FALSE(stopped.segmentStart);
    // The stopped total is now minus runningSince: 1,200 s before the start plus the 30 s advance
    // gives 1,230. The 600 s stored beforehand are not added on top.
    EXPECT_EQ(stopped.seconds, 1230);
    EXPECT_EQ(model.running()->key, started.key);

    // The other timer's stop is queued before the new entry's create.
    ASSERT_EQ(model.outbox().size(), 2);
    EXPECT_EQ(model.outbox()[0].entryId, 5);
    EXPECT_EQ(model.outbox()[0].action, OpAction::stop());
    EXPECT_EQ(model.outbox()[1].entryId, -1);
    // The true flag marks a create of a running entry; once a stop is folded into it the flag
    // turns false, as the never-sent discard test shows.
    EXPECT_EQ(model.outbox()[1].action, OpAction::create(started.key, true));
    EXPECT_EQ(model.outbox()[1].createdAt, now());
    // notBefore equal to now() means the create may be sent at once, with no backoff.
    EXPECT_EQ(model.outbox()[1].notBefore, now());
    EXPECT_EQ(model.outbox()[1].attempts, 0);
    EXPECT_NE(model.outbox()[0].id, model.outbox()[1].id);
    EXPECT_TRUE(savedAsShown());
    // A timer that has just started shows as zero hours and zero minutes.
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:00"));
}

TEST_F(EntryActions, AProjectMissingFromTheCatalogGetsNoClientId)
{
    AppModel& model = ready();
    // This pair's project is absent from the fixture's catalog, so no client id can be looked up:
    // the id falls back to 0, while the client name is taken from the pair as given.
    model.startTimer(
        PairOption { 77, 7, QStringLiteral("Old project"), QStringLiteral("Old client"), QStringLiteral("Task") }, {});
    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries()[0].clientId, 0);
    EXPECT_EQ(model.entries()[0].clientName, u"Old client");
}

TEST_F(EntryActions, ATemporaryIdLiesBelowEveryIdInUse)
{
    // An operation that waits (backing off) keeps its id taken although no entry has it.
    const auto waiting = [&](qint64 entryId) {
        return Op { QStringLiteral("op%1").arg(entryId), entryId, OpAction::stop(), 1, now().addSecs(3600), now(),
            false };
    };
    const struct {
        QList<qint64> entryIds;
        QList<qint64> queuedIds;
        // The expected id is one below the lowest id in use, and never above -1; positive ids
        // don't count. For example, entries {-1, -3, 9} give -3 - 1 = -4, and a queued -5 beats
        // entry -1 to give -6.
        qint64 expected;
    } cases[] = {
        { {}, {}, -1 },
        { { 7, 12 }, {}, -1 },
        { { -1, -3, 9 }, {}, -4 },
        { { -1 }, { -5 }, -6 },
        { {}, { -2, 4 }, -3 },
    };
    for (const auto& c : cases) {
        // ready() builds into m_model, so each case needs a fresh one.
        m_model.reset();
        QList<LocalEntry> entries;
        for (const qint64 id : c.entryIds)
            entries.append(entry(QStringLiteral("k%1").arg(id), id, yesterday, 10, 100, now().addDays(-1)));
        QList<Op> queue;
        for (const qint64 id : c.queuedIds)
            queue.append(waiting(id));
        AppModel& model = ready(entries, true, queue);

        model.startTimer(acmeLogo(), {});
        // The started entry is at the front, so entries()[0] is the one that took the new
        // temporary id.
        EXPECT_EQ(model.entries()[0].id, c.expected)
            << ::testing::PrintToString(c.entryIds) << ::testing::PrintToString(c.queuedIds);
    }
}

TEST_F(EntryActions, StopTimerStopsTheFirstRunningEntryWithItsWholeTime)
{
    AppModel& model = ready({ logoEntry(QStringLiteral("run"), 8, today, now(), 1800, now().addSecs(-1800 - 95)) });
    model.stopTimer();
    ASSERT_EQ(model.entries().size(), 1);
    // The total becomes the time since runningSince, 1,800 + 95 = 1,895 s, replacing the 1,800
    // stored rather than adding to it.
    EXPECT_EQ(model.entries()[0].seconds, 1895);
    EXPECT_FALSE(model.entries()[0].runningSince);
    EXPECT_FALSE(model.entries()[0].segmentStart);
    EXPECT_EQ(entryIds(model.outbox()), QList<qint64> { 8 });
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::stop() });
    // With no timer running the menu bar has no text at all, not "0:00".
    EXPECT_FALSE(model.menuBarText());
    EXPECT_TRUE(savedAsShown());
}

TEST_F(EntryActions, StopWithNothingRunningDoesNothingEvenWithoutWriteAccess)
{
    for (const bool canWrite : { true, false }) {
        m_model.reset();
        AppModel& model = ready({ logoEntry(QStringLiteral("e1"), 1, today, now()) }, canWrite);
        endTurn();
        // Counted after endTurn() so that saves made while getting ready are not taken for the
        // stop's. A stop with nothing running must add none and, without write access, must not
        // raise the read-only banner either.
        const qsizetype saves = m_services.state->saves().size();
        model.stopTimer();
        endTurn();
        EXPECT_FALSE(model.banner()) << canWrite;
        EXPECT_TRUE(model.outbox().isEmpty());
        EXPECT_EQ(m_services.state->saves().size(), saves);
    }
}

TEST_F(EntryActions, RestartRunsTodaysEntryInPlaceAndAnyOtherAsANewEntry)
{
    const auto withError = [&] {
        LocalEntry e = logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200));
        e.error = QStringLiteral("Entry is locked");
        return e;
    };
    const auto locked = [&] {
        LocalEntry e = logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200));
        e.isLocked = true;
        return e;
    };
    const struct {
        const char* name;
        LocalEntry entry;
        // Only an entry dated today that is neither locked nor carrying an error from the server
        // is restarted in place; every other one is copied into a new entry.
        bool inPlace;
    } cases[] = {
        { "today's", logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200)), true },
        { "yesterday's", logoEntry(QStringLiteral("e3"), 3, yesterday, now().addDays(-1)), false },
        { "locked", locked(), false },
        { "refused", withError(), false },
    };
    for (const auto& c : cases) {
        m_model.reset();
        // Another timer runs: either way it stops first.
        const LocalEntry other
            = entry(QStringLiteral("e9"), 9, today, 20, 200, now().addSecs(-600), 0, now().addSecs(-600));
        // The restarted entry is not running here, so the only running timer is entry 9.
        AppModel& model = ready({ other, c.entry });

        model.restart(c.entry);

        ASSERT_TRUE(model.running()) << c.name;
        const LocalEntry runs = *model.running();
        EXPECT_EQ(runs.segmentStart, now()) << c.name;
        // Both paths queue exactly two operations: the other timer's stop first, then the restart
        // or the create.
        ASSERT_EQ(model.outbox().size(), 2) << c.name;
        EXPECT_EQ(model.outbox()[0].entryId, 9) << c.name;
        EXPECT_EQ(model.outbox()[0].action, OpAction::stop()) << c.name;
        if (c.inPlace) {
            EXPECT_EQ(model.entries().size(), 2) << c.name;
            EXPECT_EQ(runs.key, c.entry.key) << c.name;
            EXPECT_EQ(runs.seconds, 1800) << c.name;
            // The virtual start: the elapsed time goes on from the 1,800 s already logged.
            EXPECT_EQ(runs.runningSince, now().addSecs(-1800)) << c.name;
            EXPECT_EQ(model.outbox()[1].entryId, 3) << c.name;
            EXPECT_EQ(model.outbox()[1].action, OpAction::restart()) << c.name;
            m_services.clock.advance(60s);
            // TimerMath::elapsed counts from the virtual start, so 60 s later the entry shows
            // 1,800 + 60 = 1,860 s.
            EXPECT_EQ(TimerMath::elapsed(runs.seconds, runs.runningSince, now()), 1860);
        } else {
            // A new entry makes three; it goes to the front, and the copied entry ends up last
            // behind entry 9.
            ASSERT_EQ(model.entries().size(), 3) << c.name;
            EXPECT_EQ(model.entries()[0].key, runs.key) << c.name;
            EXPECT_NE(runs.key, c.entry.key) << c.name;
            EXPECT_EQ(runs.spentDate, today) << c.name;
            EXPECT_EQ(runs.seconds, 0) << c.name;
            EXPECT_EQ(std::tuple(runs.projectId, runs.taskId, runs.clientId, runs.notes),
                std::tuple(qint64(10), qint64(100), qint64(1), QStringLiteral("sketches")))
                << c.name;
            // The old entry keeps its time and everything else.
            EXPECT_EQ(model.entries()[2], c.entry) << c.name;
            EXPECT_EQ(model.outbox()[1].entryId, -1) << c.name;
            EXPECT_EQ(model.outbox()[1].action, OpAction::create(runs.key, true)) << c.name;
        }
        EXPECT_TRUE(savedAsShown()) << c.name;
    }
}

TEST_F(EntryActions, RestartOfARunningEntryDoesNothingWhateverTheRowShows)
{
    const LocalEntry runs = logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200), 1800, now().addSecs(-2400));
    AppModel& model = ready({ runs });
    LocalEntry staleRow = runs;
    staleRow.runningSince.reset();
    staleRow.segmentStart.reset();
    for (const LocalEntry& row : { runs, staleRow }) {
        // The model decides from its own list, looked up by the row's key, that the entry is
        // running. A stale row whose running fields were cleared must not start a second restart.
        model.restart(row);
        EXPECT_EQ(model.entries(), QList<LocalEntry> { runs });
        EXPECT_TRUE(model.outbox().isEmpty());
    }
}

TEST_F(EntryActions, WithoutTheWriteScopeTimersAreRefusedWithTheReadOnlyBanner)
{
    const LocalEntry runs = logoEntry(QStringLiteral("run"), 4, today, now(), 0, now().addSecs(-60));
    const LocalEntry stopped = logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200));
    const struct {
        const char* name;
        QList<LocalEntry> entries;
        std::function<void(AppModel&)> act;
    } cases[] = {
        { "start", { runs }, [](AppModel& m) { m.startTimer(acmeLogo(), {}); } },
        { "stop", { runs }, [](AppModel& m) { m.stopTimer(); } },
        { "restart", { stopped }, [&](AppModel& m) { m.restart(stopped); } },
        { "picker", { runs }, [](AppModel& m) { m.startFromPicker(acmeLogo()); } },
    };
    for (const auto& c : cases) {
        m_model.reset();
        AppModel& model = ready(c.entries, false);
        // The picker is opened and filled first so the test can check which actions clear it.
        model.setShowPicker(true);
        model.setPickerQuery(QStringLiteral("logo"));
        model.setPickerNotes(QStringLiteral("notes"));
        endTurn();
        // Taken after endTurn() so that only saves made by the refused action would change the
        // count.
        const qsizetype saves = m_services.state->saves().size();

        c.act(model);
        endTurn();

        EXPECT_EQ(model.entries(), c.entries) << c.name;
        EXPECT_TRUE(model.outbox().isEmpty()) << c.name;
        EXPECT_EQ(m_services.state->saves().size(), saves) << c.name;
        ASSERT_TRUE(model.banner()) << c.name;
        EXPECT_EQ(model.banner()->text, readOnly) << c.name;
        EXPECT_TRUE(model.banner()->isError) << c.name;
        // Even after the engine has had its turn, nothing must have gone out, since nothing was
        // queued.
        letSyncRun();
        EXPECT_TRUE(writes().isEmpty()) << c.name;
        // The picker closes and forgets its inputs even when the start was refused.
        const bool picker = std::string_view(c.name) == "picker";
        // Only the picker action closes and clears the picker. A refused start, stop or restart
        // leaves the picker's inputs as they were.
        EXPECT_EQ(model.showPicker(), !picker) << c.name;
        EXPECT_EQ(model.pickerQuery().isEmpty(), picker) << c.name;
        EXPECT_EQ(model.pickerNotes().isEmpty(), picker) << c.name;
    }
}

TEST_F(EntryActions, StartFromPickerUsesThePickerNotesThenClosesIt)
{
    AppModel& model = ready();
    model.setShowPicker(true);
    model.setPickerQuery(QStringLiteral("acme lo"));
    model.setPickerNotes(QStringLiteral("  call with Jo "));
    // The notes come from the picker's field, trimmed at both ends, not from any argument.
    model.startFromPicker(acmeLogo());
    ASSERT_TRUE(model.running());
    EXPECT_EQ(model.running()->notes, u"call with Jo");
    EXPECT_EQ(model.running()->projectId, 10);
    EXPECT_FALSE(model.showPicker());
    EXPECT_TRUE(model.pickerQuery().isEmpty());
    EXPECT_TRUE(model.pickerNotes().isEmpty());
}

TEST_F(EntryActions, DiscardingAServerEntryQueuesItsDeleteInPlaceOfItsChanges)
{
    const LocalEntry saved = logoEntry(QStringLiteral("e5"), 5, today, now());
    // A change still waiting for the server (backing off), which the delete replaces.
    const Op update { QStringLiteral("op-u"), 5, OpAction::update({ EntryField::Notes }), 1, now().addSecs(600), now(),
        false };
    AppModel& model = ready({ saved, logoEntry(QStringLiteral("e6"), 6, today, now()) }, true, { update });

    // The update is dropped and a single remove takes its place, so the server sees no PATCH
    // before the DELETE.
    model.discard(saved);

    ASSERT_EQ(model.entries().size(), 1);
    EXPECT_EQ(model.entries()[0].key, u"e6");
    EXPECT_EQ(entryIds(model.outbox()), QList<qint64> { 5 });
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::remove() });
    EXPECT_TRUE(savedAsShown());
    letSyncRun();
    // Only the delete reaches the server; the replaced notes update is never sent.
    EXPECT_EQ(describedWrites(), QStringList { QStringLiteral("DELETE /v2/time_entries/5") });
}

TEST_F(EntryActions, DiscardingAnEntryTheServerNeverSawDropsItsOperationsAndSendsNothing)
{
    AppModel& model = ready();
    // Nothing is sent between these calls, so the start's create and the stop are merged in the
    // outbox while the entry exists only locally.
    model.startTimer(acmeLogo(), {});
    const LocalEntry started = model.entries()[0];
    model.stopTimer();
    // Folded into one create of a stopped entry, still waiting to be sent.
    ASSERT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::create(started.key, false) });

    // An entry the server has never seen needs no delete: its queued create is dropped and no
    // request is made.
    model.discard(started);

    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_TRUE(savedAsShown());
    letSyncRun();
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(EntryActions, DiscardingWhileTheCreateIsOnItsWayDeletesWhatTheServerMade)
{
    AppModel& model = ready();
    model.startTimer(acmeLogo(), {});
    const LocalEntry started = model.entries()[0];
    letSyncRun();
    ASSERT_EQ(describedWrites(), QStringList { QStringLiteral("POST /v2/time_entries") });
    // The create has gone out and is marked in flight, so it can no longer be merged or dropped.
    ASSERT_TRUE(model.outbox()[0].inflight);
    const Op sending = model.outbox()[0];

    model.discard(started);

    // The operation on its way is left as it is; the delete waits behind it.
    EXPECT_TRUE(model.entries().isEmpty());
    ASSERT_EQ(model.outbox().size(), 2);
    EXPECT_EQ(model.outbox()[0], sending);
    EXPECT_EQ(model.outbox()[1].entryId, -1);
    // The remove still carries the temporary id -1 because the server has not answered yet; it is
    // sent once the create's real id is known.
    EXPECT_EQ(model.outbox()[1].action, OpAction::remove());
    // The create's id stays taken while its answer may still come.
    model.startTimer(acmeLogo(), {});
    // -1 stays taken by the in-flight create and the remove waiting behind it, so the next
    // temporary id is -2.
    EXPECT_EQ(model.entries()[0].id, -2);
    // This second entry was never sent, so discarding it just drops its create and adds no request
    // to the expected writes.
    model.discard(model.entries()[0]);

    // The expected writes show the queued delete going out against 501, the id the in-flight
    // create came back with.
    createThenDelete(started, 501);
    EXPECT_EQ(describedWrites(),
        (QStringList { QStringLiteral("POST /v2/time_entries"), QStringLiteral("DELETE /v2/time_entries/501") }));
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(savedAsShown());
}

TEST_F(EntryActions, DiscardUsesTheListsIdWhenTheRowIsOlder)
{
    // The row was drawn while the entry still had its temporary id; the server has since created it.
    LocalEntry current = logoEntry(QStringLiteral("LOCAL-KEY"), 42, today, now());
    AppModel& model = ready({ current });
    LocalEntry row = current;
    row.id = -1;

    // The discard finds the entry by its key and queues the remove with the list's current id, 42,
    // not the row's stale -1.
    model.discard(row);

    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(entryIds(model.outbox()), QList<qint64> { 42 });
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::remove() });
}

TEST_F(EntryActions, DiscardNeedsNoWriteScope)
{
    const LocalEntry saved = logoEntry(QStringLiteral("e5"), 5, today, now());
    AppModel& model = ready({ saved }, false);
    // Discarding queues the remove even without write access and raises no read-only banner,
    // unlike the timer actions.
    model.discard(saved);
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(actions(model.outbox()), QList<OpAction> { OpAction::remove() });
    EXPECT_FALSE(model.banner());
}

TEST_F(EntryActions, UndoDiscardsTheBannersEntryOnly)
{
    const LocalEntry saved = logoEntry(QStringLiteral("e5"), 5, today, now());
    AppModel& model = ready({ saved }, false);

    // No undo key, or an entry already gone: nothing happens and the banner stays.
    model.showBanner(QStringLiteral("Timer stopped."), false);
    // A banner shown without an undo key gives undo nothing to discard.
    model.undo(*model.banner());
    model.showBanner(QStringLiteral("Saved 2 h on Logo, today."), false, QStringLiteral("gone"));
    // The undo key "gone" matches no entry, so this undo also changes nothing and the banner
    // stays.
    model.undo(*model.banner());
    EXPECT_TRUE(model.banner());
    EXPECT_EQ(model.entries().size(), 1);
    EXPECT_TRUE(model.outbox().isEmpty());

    model.showBanner(QStringLiteral("Saved 30 min on Logo, today."), false, saved.key);
    // Watched only from here on, so the single emission counted comes from the successful undo
    // clearing the banner.
    QSignalSpy banners(&model, &AppModel::bannerChanged);
    model.undo(*model.banner());
    EXPECT_FALSE(model.banner());
    EXPECT_EQ(banners.count(), 1);
    EXPECT_TRUE(model.entries().isEmpty());
    // The undo discards like a direct discard would: the server entry 5 gets a queued remove.
    EXPECT_EQ(entryIds(model.outbox()), QList<qint64> { 5 });
}

// Every action changes the entries, queues and saves before it returns, and only then wakes the
// sync engine, which sends later from the event loop.
TEST_F(EntryActions, EveryActionQueuesAndSavesAtOnceThenWakesTheEngine)
{
    const LocalEntry stoppedToday = logoEntry(QStringLiteral("e3"), 3, today, now().addSecs(-7200));
    const LocalEntry stoppedYesterday = logoEntry(QStringLiteral("e4"), 4, yesterday, now().addDays(-1));
    const LocalEntry runs = entry(QStringLiteral("e9"), 9, today, 20, 200, now().addSecs(-600), 0, now().addSecs(-600));
    const struct {
        const char* name;
        QList<LocalEntry> entries;
        std::function<void(AppModel&)> act;
        QStringList sent;
    } cases[] = {
        { "start", {}, [](AppModel& m) { m.startTimer(acmeLogo(), {}); }, { QStringLiteral("POST /v2/time_entries") } },
        { "picker", {}, [](AppModel& m) { m.startFromPicker(acmeLogo()); },
            { QStringLiteral("POST /v2/time_entries") } },
        { "stop", { runs }, [](AppModel& m) { m.stopTimer(); }, { QStringLiteral("PATCH /v2/time_entries/9/stop") } },
        { "restart in place", { stoppedToday }, [&](AppModel& m) { m.restart(stoppedToday); },
            { QStringLiteral("PATCH /v2/time_entries/3/restart") } },
        { "restart as new", { stoppedYesterday }, [&](AppModel& m) { m.restart(stoppedYesterday); },
            { QStringLiteral("POST /v2/time_entries") } },
        { "discard", { stoppedToday }, [&](AppModel& m) { m.discard(stoppedToday); },
            { QStringLiteral("DELETE /v2/time_entries/3") } },
        { "undo", { stoppedToday },
            [&](AppModel& m) {
                // The third argument is the undo key, which ties the banner to the entry that undo
                // will discard.
                m.showBanner(QStringLiteral("Saved"), false, stoppedToday.key);
                m.undo(*m.banner());
            },
            { QStringLiteral("DELETE /v2/time_entries/3") } },
    };
    for (const auto& c : cases) {
        m_model.reset();
        // Cleared so requests sent in earlier cases do not show up in this case's writes.
        m_services.transport->clearRequests();
        AppModel& model = ready(c.entries);
        c.act(model);

        EXPECT_FALSE(model.outbox().isEmpty()) << c.name;
        EXPECT_TRUE(savedAsShown()) << c.name;
        // The action has queued and saved but not sent: requests leave only once the engine runs
        // from the event loop.
        EXPECT_TRUE(writes().isEmpty()) << c.name;
        letSyncRun();
        // Each action makes exactly one request, and the restart in place becomes a PATCH while
        // the restart as new becomes a POST.
        EXPECT_EQ(describedWrites(), c.sent) << c.name;
    }
}
