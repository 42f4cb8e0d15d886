/*
 * Tests how AppModel handles an absence reported by its idle monitor while a timer runs.
 * readyRunning builds a signed-in model with one running entry and records every idlePromptToggled
 * in m_panel. away() emits the monitor's away signal after the test clock has been moved past the
 * absence. The model asks through pendingIdle only when the absence takes at least 600 s from the
 * running segment, the user can write and is signed in. resolveIdle(true) stops the entry where
 * the absence began and starts a copy at its end, queueing a stop and a create; resolveIdle(false)
 * only closes the question.
 */
#include "App/IdleMonitor.h"
#include "ReadyModel.h"

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

class AwayTime : public ReadyModelTest {
protected:
    // Signed in, with the Acme Logo entry running since `segmentStart` after `logged` earlier seconds.
    AppModel& readyRunning(const QDateTime& segmentStart, qint64 logged = 0, bool canWrite = true)
    {
        // The virtual start, segmentStart minus `logged`, makes the entry's elapsed time include
        // the seconds logged before this segment. segmentStart itself marks where the absence is
        // counted from.
        LocalEntry runs
            = entry(QStringLiteral("RUN"), 12, today, 10, 100, segmentStart, logged, segmentStart.addSecs(-logged));
        runs.segmentStart = segmentStart;
        runs.notes = QStringLiteral("sketches");
        AppModel& model = ready({ runs }, canWrite);
        // Records every show and hide so the tests can compare the whole sequence.
        QObject::connect(&model, &AppModel::idlePromptToggled, [this](bool show) { m_panel.append(show); });
        return model;
    }

    // What the idle monitor reports.
    void away(const QDateTime& start, const QDateTime& end)
    {
        // Emits the monitor's signal directly, so no real idle detection runs and the times are
        // exactly those given.
        Q_EMIT m_model->idleMonitor().away(AwayPeriod { start, end });
    }

    QList<bool> m_panel; // every idlePromptToggled
};

} // namespace

TEST_F(AwayTime, AnAbsenceAsksOnlyWhenItCostsTheRunningTimerTenMinutes)
{
    // Each case names an absence and whether it should ask. The segment starts at 10:00 and only
    // the part after it counts.
    const struct {
        const char* name;
        QDateTime start, end;
        bool asks;
    } cases[] = {
        { "600 s after the start", at(10, 5), at(10, 15), true },
        { "599 s", at(10, 5), at(10, 15).addSecs(-1), false },
        // Counted from the run's start only: 09:50 to 10:20 costs 20 minutes.
        { "begun before the start", at(9, 50), at(10, 20), true },
        { "only 5 minutes after the start", at(9, 30), at(10, 5), false },
        { "ended before the start", at(9, 0), at(9, 55), false },
    };
    for (const auto& c : cases) {
        m_model.reset();
        m_panel.clear();
        AppModel& model = readyRunning(at(10));
        // The clock stands one second past the absence's end, so the absence lies wholly in the
        // past.
        m_services.clock.set(c.end.addSecs(1));

        away(c.start, c.end);

        EXPECT_EQ(model.pendingIdle().has_value(), c.asks) << c.name;
        // Not compared with an empty QList<bool>: Qt hands memcmp a null pointer for it.
        EXPECT_EQ(m_panel.isEmpty(), !c.asks) << c.name;
        if (c.asks) {
            // One toggle to true, and no hide.
            EXPECT_EQ(m_panel, QList<bool> { true }) << c.name;
            EXPECT_EQ(model.pendingIdle()->entryKey, u"RUN") << c.name;
            EXPECT_EQ(model.pendingIdle()->away, (AwayPeriod { c.start, c.end })) << c.name;
        }
        // Back to 10:00 so the next case's segment starts at the same time.
        m_services.clock.set(at(10));
    }
}

TEST_F(AwayTime, NoQuestionWithoutARunningTimerWriteAccessOrSignIn)
{
    // Each situation blocks the question on its own: nothing running, write access missing, or
    // signed out.
    for (const char* situation : { "nothing runs", "read only", "signed out" }) {
        m_model.reset();
        m_panel.clear();
        const std::string_view name(situation);
        if (name == "nothing runs") {
            ready({ entry(QStringLiteral("e1"), 1, today, 10, 100, now()) });
        } else if (name == "read only") {
            readyRunning(at(9), 0, false);
        } else {
            PersistedState state;
            state.entries = { entry(QStringLiteral("RUN"), 12, today, 10, 100, at(9), 0, at(9)) };
            saveState(state);
            // An empty token store leaves no credentials, so launch ends SignedOut with the entry
            // still running.
            m_services.tokens = std::make_shared<InMemoryTokenStore>();
            makeModel(false);
            launch();
            ASSERT_EQ(m_model->phase(), AppModel::Phase::SignedOut);
        }
        // Connected here because only one branch goes through readyRunning.
        QObject::connect(m_model.get(), &AppModel::idlePromptToggled, [this](bool show) { m_panel.append(show); });
        m_services.clock.set(at(11));
        // A 30-minute absence after a 9:00 start would ask in a Ready, writable model, so only the
        // situation keeps it silent.
        away(at(10), at(10, 30));
        EXPECT_FALSE(m_model->pendingIdle()) << situation;
        EXPECT_TRUE(m_panel.isEmpty()) << situation;
        m_services.clock.set(at(10));
    }
}

TEST_F(AwayTime, ALaterAbsenceReplacesTheQuestionOnlyWhenItAlsoCounts)
{
    // The absences below last 900 s, 300 s and 1,200 s; only the first and third reach the 600 s
    // limit.
    AppModel& model = readyRunning(at(9));
    m_services.clock.set(at(12));
    away(at(9, 30), at(9, 45));
    away(at(10), at(10, 5)); // too short: the first question stays
    EXPECT_EQ(model.pendingIdle()->away.start, at(9, 30));
    away(at(11), at(11, 20));
    EXPECT_EQ(model.pendingIdle()->away.start, at(11));
    // Two shows and no hide between them: a replacing question toggles the panel on again.
    EXPECT_EQ(m_panel, (QList<bool> { true, true }));
}

TEST_F(AwayTime, DropStopsTheEntryWhereTheAbsenceBeganAndGoesOnFromItsEnd)
{
    // Restarted at 14:00 with 1,800 s already logged: its virtual start is 13:30.
    AppModel& model = readyRunning(at(14), 1800);
    // The virtual start is 13:30; the absence runs from 14:30 to 14:45.
    m_services.clock.set(at(14, 50));
    away(at(14, 30), at(14, 45));
    ASSERT_TRUE(model.pendingIdle());

    model.resolveIdle(true);

    EXPECT_FALSE(model.pendingIdle());
    EXPECT_EQ(m_panel, (QList<bool> { true, false }));
    ASSERT_EQ(model.entries().size(), 2);
    const LocalEntry& next = model.entries()[0];
    const LocalEntry& old = model.entries()[1];
    EXPECT_EQ(old.key, u"RUN");
    // The old entry ends where the absence began: 14:30 minus the virtual start 13:30 gives 3,600
    // s.
    EXPECT_EQ(old.seconds, 3600);
    EXPECT_FALSE(old.runningSince);
    EXPECT_FALSE(old.segmentStart);

    EXPECT_NE(next.key, old.key);
    // The new entry has id -1 and zero seconds, and runs from the end of the absence.
    EXPECT_EQ(next.id, -1);
    EXPECT_EQ(next.seconds, 0);
    EXPECT_EQ(next.runningSince, at(14, 45));
    EXPECT_EQ(next.segmentStart, at(14, 45));
    EXPECT_EQ(next.createdAt, at(14, 45));
    EXPECT_EQ(next.spentDate, today);
    // Project, client, task and notes are copied from the stopped entry.
    EXPECT_EQ(std::tuple(next.projectId, next.projectName, next.clientId, next.clientName, next.taskId, next.taskName,
                  next.notes),
        std::tuple(old.projectId, old.projectName, old.clientId, old.clientName, old.taskId, old.taskName, old.notes));
    EXPECT_FALSE(next.isLocked);

    ASSERT_EQ(model.outbox().size(), 2);
    // The stop for entry 12 is queued before the create of the new entry, which is keyed by the
    // new entry's key.
    EXPECT_EQ(model.outbox()[0].entryId, 12);
    EXPECT_EQ(model.outbox()[0].action, OpAction::stop());
    EXPECT_EQ(model.outbox()[1].entryId, -1);
    EXPECT_EQ(model.outbox()[1].action, OpAction::create(next.key, true));
    EXPECT_TRUE(savedAsShown());
    ASSERT_TRUE(model.banner());
    EXPECT_EQ(model.banner()->text, u"Dropped 15 min away. The timer goes on from when you came back.");
    EXPECT_FALSE(model.banner()->isError);

    letSyncRun();
    // Once sync runs, the stop is the only write described.
    EXPECT_EQ(describedWrites(), QStringList { QStringLiteral("PATCH /v2/time_entries/12/stop") });
}

TEST_F(AwayTime, TheNewEntryOfADropAcrossMidnightBelongsToTheDayOfTheReturn)
{
    AppModel& model = readyRunning(at(22));
    const QDateTime back = at(23, 30).addSecs(3600); // 00:30 the next day in Berlin
    m_services.clock.set(back.addSecs(60));
    // The absence runs from 23:00 to 00:30 the next day.
    away(at(23), back);
    model.resolveIdle(true);
    ASSERT_EQ(model.entries().size(), 2);
    // The new entry takes the date of the return, not of the absence's start.
    EXPECT_EQ(model.entries()[0].spentDate, u"2025-11-20");
    EXPECT_EQ(model.entries()[1].spentDate, today);
    // The old entry keeps today's date with 22:00 to 23:00, that is 3,600 s.
    EXPECT_EQ(model.entries()[1].seconds, 3600);
}

TEST_F(AwayTime, KeepChangesNothingButTheQuestion)
{
    AppModel& model = readyRunning(at(9));
    m_services.clock.set(at(11));
    away(at(10), at(10, 30));
    const QList<LocalEntry> entries = model.entries();
    // Counted so the test can show that keeping writes nothing.
    const qsizetype saves = m_services.state->saves().size();

    model.resolveIdle(false);

    EXPECT_FALSE(model.pendingIdle());
    EXPECT_EQ(m_panel, (QList<bool> { true, false }));
    // The entries are unchanged and no ops are queued.
    EXPECT_EQ(model.entries(), entries);
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_EQ(m_services.state->saves().size(), saves);
    // With no question open, an answer does nothing.
    model.resolveIdle(true);
    EXPECT_EQ(model.entries(), entries);
    EXPECT_EQ(m_panel, (QList<bool> { true, false }));
}

TEST_F(AwayTime, StoppingTheTimerWithdrawsTheQuestion)
{
    AppModel& model = readyRunning(at(9));
    m_services.clock.set(at(11));
    away(at(10), at(10, 30));
    // Stopping while the question is open hides the panel and clears pendingIdle.
    model.stopTimer();
    EXPECT_FALSE(model.pendingIdle());
    EXPECT_EQ(m_panel, (QList<bool> { true, false }));
    // The stopped entry keeps the absence: nothing was dropped.
    EXPECT_EQ(model.entries()[0].seconds, 7200);
}
