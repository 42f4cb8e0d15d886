// The sync drain as the app runs it: the real AppModel as the engine's host, saving to the real
// state file in a temporary folder, over loopback to the fake service. Beside it, in the same run,
// the floor: one bare request and its answer to the same service through the same REST client.
// Also the resident memory of the model signed in to the demo account, with and without 2,000
// entries of its own.
#include "OfflineState.h"

#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/MemoryClientIdStore.h"
#include "Net/NetworkTransport.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"
#include "support/FakeIdleTime.h"
#include "support/FakeSleepEvents.h"
#include "support/ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace quillmoor;
using quillmoor::bench::offlineState;

namespace {

const QString token = QStringLiteral("bench-token");
const QStringList scopes = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") };

Credentials credentials()
{
    return Credentials { token, std::nullopt, QDateTime::currentDateTimeUtc().addDays(1), scopes,
        QStringLiteral("bench") };
}

// The fake service on loopback, its demo account signed in.
struct Service {
    test::FakeService fake { test::FakeState::demo() };
    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();

    Service()
    {
        fake.start();
        fake.grantToken(token, scopes);
    }

    void reset()
    {
        fake.clearRequests();
        fake.withState([](test::FakeState& state) { state.entries.clear(); });
    }

    AppDependencies dependencies(std::shared_ptr<StateStore> store) const
    {
        AppDependencies d;
        d.config.issuer = fake.baseUrl();
        d.webAppURL = AppDependencies::defaultWebAppURL();
        d.transport = transport;
        d.tokenStore = std::make_shared<InMemoryTokenStore>(credentials());
        d.stateStore = std::move(store);
        d.clientIdStore = std::make_shared<MemoryClientIdStore>();
        d.clock = systemClock();
        d.timeZone = QTimeZone::utc();
        d.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        d.systemIntegration = false;
        d.scheduler = std::make_shared<QtScheduler>();
        d.idleTime = std::make_shared<test::FakeIdleTime>();
        d.sleepEvents = std::make_shared<test::FakeSleepEvents>();
        return d;
    }
};

// The state file's folder: a new one under QUILLMOOR_BENCH_DIR when set (to compare disks, or
// memory), else under the system's temporary folder.
QTemporaryDir stateFolder()
{
    const QString base = qEnvironmentVariable("QUILLMOOR_BENCH_DIR");
    return base.isEmpty() ? QTemporaryDir() : QTemporaryDir(base + QStringLiteral("/quillmoor-bench-XXXXXX"));
}

// The state file as the app uses it, with the time its saves take (the journal's appends, and
// the file written whenever the journal outgrows it).
class TimedStore final : public StateStore {
public:
    explicit TimedStore(const QString& path)
        : m_file(path)
    {
    }

    std::optional<PersistedState> load() override { return m_file.load(); }
    std::optional<SaveFailure> save(const PersistedState& state) override
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<SaveFailure> failure = m_file.save(state);
        nanoseconds += timer.nsecsElapsed();
        ++saves;
        return failure;
    }
    void clear() override { m_file.clear(); }

    qint64 nanoseconds = 0;
    qint64 saves = 0;

private:
    FileStateStore m_file;
};

// Runs the event loop until `done` holds; false after five minutes.
template <typename Done> bool runUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(300'000))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The floor: one create sent by the REST client alone, without the model or the engine.
void BM_RequestRoundTrip(benchmark::State& bench)
{
    Service service;
    OAuthConfig config;
    config.issuer = service.fake.baseUrl();
    AuthSession auth(
        std::make_shared<InMemoryTokenStore>(credentials()), OAuthClient { config, service.transport }, systemClock());
    APIClient api(service.fake.baseUrl(), &auth, service.transport, systemClock());
    const NewTimeEntryBody body { 401, 301, QStringLiteral("2025-11-19"), QStringLiteral("Offline work"), 0.25 };
    for (auto _ : bench) {
        if (!test::await(api.createTimeEntry(body)).succeeded()) {
            bench.SkipWithError("the create failed");
            break;
        }
    }
    bench.SetItemsProcessed(bench.iterations());
    service.reset();
}

// From the start of a model whose file holds the queue until every create is done and saved.
void BM_AppDrain(benchmark::State& bench)
{
    const int queued = int(bench.range(0));
    const int known = int(bench.range(1));
    Service service;
    const QTemporaryDir dir = stateFolder();
    const QString path = dir.filePath(QStringLiteral("state.json"));
    const PersistedState state = offlineState(known, queued);
    qint64 saveNanoseconds = 0;
    qint64 saves = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        service.reset();
        FileStateStore(path).save(state);
        auto store = std::make_shared<TimedStore>(path);
        auto model = std::make_unique<AppModel>(service.dependencies(store));
        bench.ResumeTiming();

        model->start();
        const bool drained = runUntil([&] {
            return model->phase() == AppModel::Phase::Ready && model->outbox().isEmpty()
                && model->syncStatus() == SyncStatus::Idle;
        });

        bench.PauseTiming();
        saveNanoseconds += store->nanoseconds;
        saves += store->saves;
        model.reset(); // writes what the last turn left, if anything, and the file if the journal has lines
        const std::optional<PersistedState> saved = FileStateStore(path).load();
        const qsizetype created = service.fake.withState([](test::FakeState& s) { return s.entries.size(); });
        if (!drained || !saved || !saved->queue.isEmpty() || created != queued
            || saved->entries.size() != known + queued) {
            bench.SkipWithError("the queue did not drain into the file");
            break;
        }
        bench.ResumeTiming();
    }
    bench.SetItemsProcessed(bench.iterations() * queued);
    bench.counters["us_per_op"] = benchmark::Counter(
        double(bench.iterations() * queued) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Of which the saves, as the drain and the launch made them.
    bench.counters["save_us_per_op"] = double(saveNanoseconds) / 1e3 / double(bench.iterations() * queued);
    bench.counters["saves_per_op"] = double(saves) / double(bench.iterations() * queued);
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// The model signed in and refreshed from the demo account, holding `known` entries of its own
// besides: what it adds to the process, resident and on the heap, and the size of its state file.
void BM_ResidentMemory(benchmark::State& bench)
{
    const int known = int(bench.range(0));
    Service service;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    for (auto _ : bench) {
        service.reset();
        FileStateStore(path).save(offlineState(known, 0));
        malloc_trim(0);
        const qint64 residentBefore = test::residentBytes();
        const qint64 heapBefore = heapInUse();
        auto model = std::make_unique<AppModel>(service.dependencies(std::make_shared<FileStateStore>(path)));
        model->start();
        if (!runUntil(
                [&] { return model->phase() == AppModel::Phase::Ready && !model->catalog().projects.isEmpty(); })) {
            bench.SkipWithError("the model did not sign in");
            break;
        }
        runUntil([] { return true; });
        bench.counters["model_resident_kB"] = double(test::residentBytes() - residentBefore) / 1024;
        bench.counters["model_heap_kB"] = double(heapInUse() - heapBefore) / 1024;
        bench.counters["process_resident_kB"] = double(test::residentBytes()) / 1024;
        bench.counters["state_file_kB"] = double(QFileInfo(path).size()) / 1024;
        model.reset();
    }
}

} // namespace

BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AppDrain)
    ->ArgsProduct({ { 100, 500, 2000 }, { 200, 2000 } })
    ->ArgNames({ "queued", "entries" })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ResidentMemory)->Arg(0)->Arg(2000)->ArgNames({ "entries" })->Iterations(1)->Unit(benchmark::kMillisecond);
