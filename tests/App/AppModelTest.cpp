/*
 * Tests how AppModel starts from a saved state and stored credentials. Each test saves a
 * PersistedState through the test state store and may store credentials. It then builds the model
 * with or without system integration and calls launch(), and reads the model and the test
 * services: saves, scheduler, notifier, reachability and transport. Handlers connected to
 * phaseChanged before launch capture what the model held when the phase moved, which shows the
 * saved state is installed before the phase changes. Later tests check that observation signals
 * fire only on real change, that services follow the running timer, that network reports act only
 * when Ready, that start runs once and that callbacks after the model is destroyed do nothing.
 */
#include "App/IdleMonitor.h"
#include "ModelFixtures.h"

#include <QSignalSpy>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// Adds one saved state, shared by most start-up tests, to the common model fixture.
class AppModelStart : public ModelTest {
protected:
    // A saved state with a stopped and a running entry and operations that were on their way.
    PersistedState savedState() const
    {
        PersistedState state;
        state.profile = Profile { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
            std::nullopt };
        state.account = AccountInfo { QStringLiteral("Acme"), QStringLiteral("Sunday"), false };
        state.catalog.projects = { CatalogProject { 10, QStringLiteral("Project 10"), std::nullopt, 1,
            QStringLiteral("Client 1"), { CatalogTask { 100, QStringLiteral("Task 100"), true } } } };
        // The running entry started 59 s ago, so a Ready model shows 0:00 in the tray. Its id -1
        // matches the create op queued for it below, while e5 is a stopped entry from the day
        // before.
        state.entries = {
            entry(QStringLiteral("run"), -1, QStringLiteral("2025-11-19"), 10, 100, now(), 0, now().addSecs(-59)),
            entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now().addDays(-1)),
        };
        // op-1 is saved as in flight and start-up must clear that mark. op-2, a delete with two
        // failed tries, must come back exactly as saved.
        state.queue = {
            Op { QStringLiteral("op-1"), -1, OpAction::create(QStringLiteral("run"), true), 0, now(), now(), true },
            Op { QStringLiteral("op-2"), 5, OpAction::remove(), 2, now(), now(), false },
        };
        // An hour-old save time lets the Ready tests see the model restamp savedAt with the test
        // clock.
        state.savedAt = now().addSecs(-3600);
        return state;
    }
};

} // namespace

TEST_F(AppModelStart, WithoutCredentialsInstallsTheSavedStateAndSignsOut)
{
    const PersistedState saved = savedState();
    saveState(saved);
    AppModel& model = makeModel(false);
    qsizetype entriesWhenPhaseMoved = -1;
    // The lambda runs when the phase moves and records the entry count at that moment: 2 means the
    // saved entries were already installed.
    QObject::connect(&model, &AppModel::phaseChanged, &model, [&] { entriesWhenPhaseMoved = model.entries().size(); });

    launch();

    EXPECT_EQ(model.phase(), Phase::SignedOut);
    EXPECT_EQ(entriesWhenPhaseMoved, 2);
    EXPECT_EQ(model.profile(), saved.profile);
    EXPECT_EQ(model.account(), saved.account);
    EXPECT_EQ(model.catalog(), saved.catalog);
    EXPECT_EQ(model.entries(), saved.entries);
    ASSERT_EQ(model.outbox().size(), 2);
    // The in-flight mark is cleared even when signed out, while the other op stays equal to its
    // saved form.
    EXPECT_FALSE(model.outbox()[0].inflight);
    EXPECT_EQ(model.outbox()[1], saved.queue[1]);
    EXPECT_TRUE(model.canWrite());
    // Signed out, nothing changed: nothing is saved and no timer shows in the tray.
    EXPECT_TRUE(m_services.state->saves().isEmpty());
    EXPECT_FALSE(model.menuBarText());
    EXPECT_TRUE(m_services.transport->requests().isEmpty());
}

TEST_F(AppModelStart, WithCredentialsEntersReadyWithTheGrantedScope)
{
    // Each case pairs a granted scope with the write access it should give. Only the exact
    // lowercase write scope counts, so a differently cased or longer name grants nothing.
    const struct {
        QStringList scope;
        bool canWrite;
    } cases[] = {
        { { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write"), QStringLiteral("offline_access") },
            true },
        { { QStringLiteral("quillmoor:read"), QStringLiteral("offline_access") }, false },
        { { QStringLiteral("quillmoor:read"), QStringLiteral("Quillmoor:Write"), QStringLiteral("quillmoor:writer") },
            false },
    };
    for (const auto& c : cases) {
        // Destroys the previous case's model so every case launches a fresh one against the same
        // test services.
        m_model.reset();
        const PersistedState saved = savedState();
        saveState(saved);
        storeCredentials(m_services.credentials(c.scope));
        AppModel& model = makeModel(false);
        QSignalSpy canWriteChanges(&model, &AppModel::canWriteChanged);
        bool stateInstalledFirst = false;
        QObject::connect(
            &model, &AppModel::phaseChanged, &model, [&] { stateInstalledFirst = model.entries() == saved.entries; });

        launch();

        EXPECT_EQ(model.phase(), Phase::Ready) << c.scope.join(u' ').toStdString();
        EXPECT_TRUE(stateInstalledFirst);
        EXPECT_EQ(model.canWrite(), c.canWrite) << c.scope.join(u' ').toStdString();
        // The model starts writable, so canWriteChanged fires once, and only in the cases whose
        // scope takes write access away.
        EXPECT_EQ(canWriteChanges.count(), c.canWrite ? 0 : 1);
        // The ready phase runs the after-change step: the state is saved at once, in-flight marks cleared.
        ASSERT_FALSE(m_services.state->saves().isEmpty());
        const PersistedState written = m_services.state->saves().first();
        EXPECT_EQ(written.entries, saved.entries);
        EXPECT_FALSE(written.queue[0].inflight);
        // savedAt equals now() from the test clock, replacing the hour-old value from the saved
        // state.
        EXPECT_EQ(written.savedAt, now());
        // The sign-in stays in the credential store: no token reaches the state file.
        const QByteArray file = written.toJson();
        // The strings checked are the token and client values of the test credentials; none may
        // appear in the JSON written to the state file.
        EXPECT_FALSE(file.contains("access-1") || file.contains("refresh-1") || file.contains("client-1"));
        // The entry running for 59 s has no completed minute yet, hence 0:00.
        EXPECT_EQ(model.menuBarText(), QStringLiteral("0:00"));
    }
}

// With nothing saved and no credentials the model signs out holding only initial values: no
// entries, no ops, the empty catalog and no profile.
TEST_F(AppModelStart, AStoreThatHoldsNothingStartsEmpty)
{
    AppModel& model = makeModel(false);
    launch();
    EXPECT_EQ(model.phase(), Phase::SignedOut);
    EXPECT_TRUE(model.entries().isEmpty());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_EQ(model.catalog(), Catalog::empty);
    EXPECT_FALSE(model.profile());
}

TEST_F(AppModelStart, ObservationSignalsFireOnlyOnRealChange)
{
    // Only the profile differs from the initial values, so it is the one data signal expected
    // besides the phase change.
    PersistedState onlyProfile;
    onlyProfile.profile = savedState().profile;
    saveState(onlyProfile);
    AppModel& model = makeModel(false);
    QSignalSpy phase(&model, &AppModel::phaseChanged);
    QSignalSpy profile(&model, &AppModel::profileChanged);
    QSignalSpy account(&model, &AppModel::accountChanged);
    QSignalSpy catalog(&model, &AppModel::catalogChanged);
    QSignalSpy entries(&model, &AppModel::entriesChanged);
    QSignalSpy outbox(&model, &AppModel::outboxChanged);

    launch();
    // Empty catalog, entries and queue equal the initial values: installing them notifies nobody.
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(profile.count(), 1);
    // The account stays unset in the saved state, equal to the initial value, so accountChanged
    // never fires.
    EXPECT_EQ(account.count(), 0);
    EXPECT_EQ(catalog.count(), 0);
    EXPECT_EQ(entries.count(), 0);
    EXPECT_EQ(outbox.count(), 0);

    QSignalSpy text(&model, &AppModel::quickAddTextChanged);
    model.setQuickAddText(QStringLiteral("2h acme"));
    // Setting the same text a second time must not emit.
    model.setQuickAddText(QStringLiteral("2h acme"));
    EXPECT_EQ(text.count(), 1);
    QSignalSpy picker(&model, &AppModel::showPickerChanged);
    // false is the initial value of showPicker, so nothing changes.
    model.setShowPicker(false);
    EXPECT_EQ(picker.count(), 0);
    QSignalSpy hotKey(&model, &AppModel::hotKeyAvailableChanged);
    model.setHotKeyAvailable(true);
    model.setHotKeyAvailable(false);
    // One change from true then false means hotKeyAvailable starts true: the first call changes
    // nothing and only the move to false emits.
    EXPECT_EQ(hotKey.count(), 1);
    EXPECT_FALSE(model.hotKeyAvailable());

    // The focus request always changes: every opening asks for the focus again.
    QSignalSpy focus(&model, &AppModel::focusRequestChanged);
    model.appeared();
    model.appeared();
    EXPECT_EQ(focus.count(), 2);
    // focusRequest counts the openings, 1 then 2.
    EXPECT_EQ(model.focusRequest(), 2);
}

// Signed in but built without system integration: Ready is reached, yet no reachability watch,
// scheduled task, reminder, idle monitor or sleep watch starts.
TEST_F(AppModelStart, WithoutSystemIntegrationNoServiceRuns)
{
    saveState(savedState());
    storeCredentials(m_services.credentials());
    AppModel& model = makeModel(false);
    launch();
    model.appeared();

    EXPECT_EQ(model.phase(), Phase::Ready);
    EXPECT_EQ(m_services.reachability->starts(), 0);
    EXPECT_EQ(m_services.scheduler->pendingCount(), 0); // no refresh timer, no tray tick
    // The tray text is still computed once; it just never ticks.
    EXPECT_EQ(model.menuBarText(), QStringLiteral("0:00"));
    EXPECT_FALSE(m_notifier->scheduled);
    EXPECT_FALSE(model.idleMonitor().isStarted());
    EXPECT_EQ(m_services.sleepEvents->watchCount(), 0);
    // appeared() still raises the focus request once.
    EXPECT_EQ(model.focusRequest(), 1);
}

TEST_F(AppModelStart, WithSystemIntegrationTheServicesFollowTheRunningTimer)
{
    PersistedState state = savedState();
    saveState(state);
    storeCredentials(m_services.credentials());
    AppModel& model = makeModel(true);
    launch();

    EXPECT_EQ(m_services.reachability->starts(), 1);
    const LocalEntry& running = state.entries[0];
    ASSERT_TRUE(m_notifier->scheduled);
    // The reminder fires 9 hours (32,400 s) after runningSince. With the entry running since 59 s
    // before launch, that is 32,341 s from now.
    EXPECT_EQ(m_notifier->scheduled->fireAt, running.runningSince->addSecs(9 * 3600));
    // The idle monitor and the sleep watch start because a timer runs.
    EXPECT_TRUE(model.idleMonitor().isStarted());
    EXPECT_EQ(m_services.sleepEvents->watchCount(), 1);
}

TEST_F(AppModelStart, WithSystemIntegrationAndNoTimerTheRefreshTimerAloneIsArmed)
{
    PersistedState state = savedState();
    // Removing the running entry and its create op leaves only the stopped e5 and its delete, so
    // no timer runs.
    state.entries.removeFirst();
    state.queue.removeFirst();
    saveState(state);
    storeCredentials(m_services.credentials());
    const QDateTime started = now();
    AppModel& model = makeModel(true);
    launch();

    EXPECT_EQ(model.phase(), Phase::Ready);
    // The one pending task is the refresh timer, due 300 s after launch.
    EXPECT_EQ(m_services.scheduler->pendingCount(), 1);
    EXPECT_EQ(m_services.scheduler->nextDue(), started.addSecs(300));
    EXPECT_FALSE(model.menuBarText());
    EXPECT_FALSE(m_notifier->scheduled);
    EXPECT_FALSE(model.idleMonitor().isStarted());
    // It repeats every 300 s.
    m_services.scheduler->advance(300s);
    EXPECT_EQ(m_services.scheduler->nextDue(), started.addSecs(600));
}

TEST_F(AppModelStart, NetworkReportsActOnlyInTheReadyPhase)
{
    // One delete that failed twice and waits a minute for its next try.
    PersistedState state;
    state.entries = { entry(QStringLiteral("e5"), 5, QStringLiteral("2025-11-18"), 10, 100, now().addDays(-1)) };
    const QDateTime retryAt = now().addSecs(60);
    // The op holds two failed tries and a notBefore a minute ahead.
    state.queue = { Op { QStringLiteral("op-1"), 5, OpAction::remove(), 2, retryAt, now(), false } };

    for (const bool signedIn : { false, true }) {
        m_model.reset();
        saveState(state);
        // A fresh empty token store keeps the signed-out pass free of credentials stored earlier.
        m_services.tokens = std::make_shared<InMemoryTokenStore>();
        if (signedIn)
            storeCredentials(m_services.credentials());
        AppModel& model = makeModel(true);
        launch();
        // Lets the launch's queued work run before the backoff is checked.
        pump(20ms);
        ASSERT_EQ(model.phase(), signedIn ? Phase::Ready : Phase::SignedOut);
        ASSERT_EQ(model.outbox().first().notBefore, retryAt);

        // Back online: every backoff is released (and saved) and the engine sends at once.
        m_services.reachability->report(true);
        pump(20ms);
        // Signed out, the report changes nothing. Signed in, notBefore drops to now() and the op
        // goes in flight at once.
        EXPECT_EQ(model.outbox().first().notBefore, signedIn ? now() : retryAt) << signedIn;
        EXPECT_EQ(model.outbox().first().inflight, signedIn) << signedIn;
        if (signedIn) {
            endTurn();
            // After endTurn the stored state already holds the released backoff.
            EXPECT_EQ(m_services.state->stored()->queue.first().notBefore, now());
            // The delete, beside the launch's refresh that still waits for the user and company.
            const QList<HTTPRequest> held = m_services.transport->heldRequests();
            EXPECT_EQ(
                std::count_if(held.cbegin(), held.cend(), [](const HTTPRequest& r) { return r.method == "DELETE"; }),
                1);
        }

        // Gone: offline at once, even with the delete on its way.
        m_services.reachability->report(false);
        pump(20ms);
        // Offline shows only in Ready; the signed-out model stays Idle.
        EXPECT_EQ(model.syncStatus(), signedIn ? SyncStatus::Offline : SyncStatus::Idle) << signedIn;
    }
}

// A second start() after launch must not watch reachability twice, arm a second refresh timer or
// reinstall the entries.
TEST_F(AppModelStart, StartRunsOnce)
{
    saveState(savedState());
    AppModel& model = makeModel(true);
    launch();
    QSignalSpy entries(&model, &AppModel::entriesChanged);
    model.start();
    EXPECT_EQ(m_services.reachability->starts(), 1);
    EXPECT_EQ(m_services.scheduler->pendingCount(), 1);
    EXPECT_EQ(entries.count(), 0);
}

// Has no expectations: it passes when these signals and timers fire after the model is destroyed.
TEST_F(AppModelStart, CallbacksDoNothingOnceTheModelIsGone)
{
    saveState(savedState());
    storeCredentials(m_services.credentials());
    makeModel(true);
    launch();
    m_model.reset();
    // The refresh timer, the reachability report and the reminder's stop action find no model.
    m_services.reachability->report(true);
    m_services.scheduler->advance(600s);
    Q_EMIT m_notifier->stopRequested();
    pump(20ms);
}
