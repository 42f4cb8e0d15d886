#include "ModelOverHttp.h"

#include "App/FileStateStore.h"
#include "App/SyncEngine.h"
#include "Core/TimerMath.h"
#include "Net/WebAuthenticator.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// One entry as both sides can tell it: what the user would compare on the web app and here.
struct Row {
    qint64 id = 0;
    QString day;
    qint64 projectId = 0;
    qint64 taskId = 0;
    QString notes;
    qint64 seconds = 0;
    bool running = false;

    bool operator==(const Row&) const = default;
    friend void PrintTo(const Row& row, std::ostream* out)
    {
        *out << '{' << row.id << ' ' << row.day.toStdString() << ' ' << row.projectId << '/' << row.taskId << " \""
             << row.notes.toStdString() << "\" " << row.seconds << (row.running ? " running" : "") << '}';
    }
};

QList<Row> sorted(QList<Row> rows)
{
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return rows;
}

// A user's day with the app, from the sign-in to working offline and back, against the fake service
// over loopback with the production transport and a real state file. The test plays the browser
// and the network monitor; the model's clock and the service's move together.
class UsersDay : public ModelOverHttpTest {
protected:
    UsersDay()
    {
        FakeState state;
        const FakeRef acme { 101, QStringLiteral("Acme") };
        const FakeRef globex { 102, QStringLiteral("Globex") };
        const FakeRef design { 301, QStringLiteral("Design") };
        const FakeRef development { 302, QStringLiteral("Development") };
        const FakeRef meetings { 303, QStringLiteral("Meetings") };
        state.clients = { acme, globex };
        state.assignments = {
            { 201, { 401, QStringLiteral("Logo") }, std::nullopt, acme, true,
                { { 501, design, true, true }, { 502, meetings, false, true } } },
            { 202, { 402, QStringLiteral("Website") }, std::nullopt, acme, true, { { 503, development, true, true } } },
            { 203, { 403, QStringLiteral("Warehouse") }, std::nullopt, globex, true,
                { { 504, development, true, true } } },
        };
        const QDateTime t0 = now();
        state.entries = {
            { 1001, 1, QStringLiteral("2025-11-18"), acme, { 402, QStringLiteral("Website") }, development, 1.5,
                QStringLiteral("API"), false, std::nullopt, t0.addDays(-1), t0.addDays(-1) },
            { 1002, 1, QStringLiteral("2025-11-19"), globex, { 403, QStringLiteral("Warehouse") }, development, 0.5,
                std::nullopt, false, std::nullopt, t0.addSecs(-3600), t0.addSecs(-3600) },
        };
        state.lastId = 2000;
        serve(std::move(state));

        EXPECT_TRUE(folder.isValid());
        stateFile
            = std::make_shared<FileStateStore>(folder.filePath(QStringLiteral("state.json")), m_services.clock.clock());
    }

    // Time passes for the user and, while it runs, for the service.
    void advance(std::chrono::milliseconds by)
    {
        m_services.scheduler->advance(by);
        service->withState([&](FakeState& state) { state.fixedNow = now(); });
        pump(50ms);
    }

    // Everything the user did has reached the service and come back.
    bool settled() const
    {
        return m_model->outbox().isEmpty() && !m_model->sync().isDraining()
            && std::all_of(
                m_model->entries().cbegin(), m_model->entries().cend(), [](const LocalEntry& e) { return e.id > 0; });
    }

    QList<Row> serviceRows()
    {
        return sorted(service->withState([&](FakeState& state) {
            QList<Row> rows;
            for (const FakeEntry& e : state.entries) {
                rows.append({ e.id, e.spentDate, e.project.id, e.task.id, e.notes.value_or(QString()),
                    qint64(std::llround(e.hoursAt(state.now()) * 3600.0)), e.isRunning() });
            }
            return rows;
        }));
    }

    QList<Row> rowsOf(const QList<LocalEntry>& entries) const
    {
        QList<Row> rows;
        for (const LocalEntry& e : entries) {
            rows.append({ e.id, e.spentDate, e.projectId, e.taskId, e.notes,
                TimerMath::elapsed(e.seconds, e.runningSince, now()), e.isRunning() });
        }
        return sorted(rows);
    }

    // The requests the service answered with success on one route.
    qsizetype succeeded(const QString& route) const
    {
        const QList<FakeRequest> requests = service->requests(route);
        return std::count_if(
            requests.cbegin(), requests.cend(), [](const FakeRequest& r) { return r.status >= 200 && r.status < 300; });
    }

    // Refreshes the service has answered to the end (the catalog is their last request).
    qsizetype refreshes() const { return succeeded(QStringLiteral("GET /v2/users/me/project_assignments")); }

    // Types a sentence into quick add and presses Enter.
    void quickAdd(const QString& text)
    {
        m_model->setQuickAddText(text);
        EXPECT_TRUE(m_model->submitQuickAdd()) << text.toStdString();
    }

    QTemporaryDir folder;
    std::shared_ptr<FileStateStore> stateFile;
};

} // namespace

TEST_F(UsersDay, EverythingTheUserDidReachesTheServiceOnceThroughAnOutage)
{
    AppModel& model = makeModelOverHttp(stateFile);
    launch();
    ASSERT_EQ(model.phase(), Phase::SignedOut);

    // Sign in: the browser approves and the redirect comes back through the relay.
    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    ASSERT_TRUE(model.webAuth().deliver(browse(m_services.opened->first())));
    ASSERT_TRUE(waitUntil([&] {
        return model.phase() == Phase::Ready && model.entries().size() == 2 && !model.catalog().projects.isEmpty();
    }));
    ASSERT_EQ(model.catalog().projects.size(), 3);

    // An entry made on the web app meanwhile arrives with the next refresh.
    service->withState([&](FakeState& state) {
        state.entries.append({ 1003, 1, QStringLiteral("2025-11-19"), { 101, QStringLiteral("Acme") },
            { 401, QStringLiteral("Logo") }, { 303, QStringLiteral("Meetings") }, 0.25, QStringLiteral("Stand-up"),
            false, std::nullopt, now(), now() });
    });
    advance(20s);
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return model.entries().size() == 3 && refreshes() == 2; }));
    pump(50ms);

    // A timer, a quick-add entry for yesterday, and one more entry taken back with Undo.
    const QList<PairOption> options = model.pickerOptions();
    const auto logoDesign = std::find_if(
        options.cbegin(), options.cend(), [](const PairOption& o) { return o.projectId == 401 && o.taskId == 301; });
    ASSERT_NE(logoDesign, options.cend());
    model.setPickerNotes(QStringLiteral("kickoff"));
    model.startFromPicker(*logoDesign);
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10s));
    advance(25min);
    quickAdd(QStringLiteral("2h acme logo yesterday"));
    ASSERT_TRUE(model.banner());
    EXPECT_EQ(model.banner()->text, u"Saved 2 h on Logo, yesterday.");
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10s));
    quickAdd(QStringLiteral("45 min globex warehouse review"));
    const Banner undoable = *model.banner();
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10s));
    model.undo(undoable);
    ASSERT_TRUE(waitUntil([&] { return settled(); }, 10s));
    EXPECT_EQ(model.entries().size(), 5);
    EXPECT_EQ(rowsOf(model.entries()), serviceRows());

    // The service goes away; the user goes on working.
    const int port = service->port();
    service->stop();
    m_services.reachability->report(false);
    pump(50ms);
    EXPECT_EQ(model.syncStatus(), SyncStatus::Offline);
    advance(5min);
    quickAdd(QStringLiteral("start acme website"));
    advance(10min);
    model.stopTimer();
    quickAdd(QStringLiteral("1h globex warehouse"));
    advance(2min);
    EXPECT_EQ(model.syncStatus(), SyncStatus::Offline);
    EXPECT_FALSE(model.outbox().isEmpty());
    ASSERT_EQ(model.entries().size(), 7);

    // It comes back, and so does the network.
    service->start(port);
    advance(1min);
    const qsizetype refreshedBefore = refreshes();
    m_services.reachability->report(true);
    ASSERT_TRUE(waitUntil([&] { return settled() && refreshes() == refreshedBefore + 1; }, 20s));
    pump(50ms);

    // One more refresh after everything was sent changes nothing.
    advance(20s);
    model.appeared();
    ASSERT_TRUE(waitUntil([&] { return refreshes() == refreshedBefore + 2; }, 10s));
    pump(50ms);

    EXPECT_EQ(rowsOf(model.entries()), serviceRows());
    EXPECT_EQ(model.entries().size(), 7);
    EXPECT_FALSE(model.running());
    EXPECT_TRUE(model.outbox().isEmpty());
    EXPECT_EQ(model.syncStatus(), SyncStatus::Idle);
    // Sent once each: five creates (the offline timer as one stopped entry), the undone entry's
    // delete, and the stop of the timer the offline start replaced.
    EXPECT_EQ(succeeded(QStringLiteral("POST /v2/time_entries")), 5);
    EXPECT_EQ(succeeded(QStringLiteral("DELETE /v2/time_entries/{id}")), 1);
    EXPECT_EQ(succeeded(QStringLiteral("PATCH /v2/time_entries/{id}/stop")), 1);
    EXPECT_EQ(succeeded(QStringLiteral("PATCH /v2/time_entries/{id}/restart")), 0);

    // The state file holds the same.
    const std::optional<PersistedState> saved = FileStateStore(stateFile->path()).load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->entries, model.entries());
    EXPECT_TRUE(saved->queue.isEmpty());
    EXPECT_EQ(saved->catalog, model.catalog());
    EXPECT_EQ(saved->profile, model.profile());
}
