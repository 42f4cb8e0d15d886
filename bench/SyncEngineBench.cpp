// How fast the sync engine drains a queue of creates, and whether the cost of one operation grows
// with the length of the queue. Against the fake service on loopback (one connection per request,
// as the service runs it) and against an in-memory server, which leaves the engine's own work.
#include "App/Scheduler.h"
#include "App/SyncEngine.h"
#include "Net/APIClient.h"
#include "Net/AuthSession.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/NetworkTransport.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"
#include "support/FakeSyncHost.h"
#include "support/FakeTimeEntriesAPI.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmoor;

namespace {

const QDateTime start(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);

// A host that hands its own list through each queue rule instead of a shared copy, so a change
// does not copy the whole queue.
class HandingHost final : public test::FakeSyncHost {
public:
    void changeQueue(const QueueRule& rule) override { setQueue(rule(std::move(ops))); }
};

// `count` stopped entries made offline, each with its create queued.
void fill(test::FakeSyncHost& host, int count)
{
    host.entries.clear();
    host.ops.clear();
    host.created.clear();
    for (int i = 1; i <= count; ++i) {
        LocalEntry entry;
        entry.key = LocalEntry::newLocalKey();
        entry.id = -i;
        entry.spentDate = QStringLiteral("2025-11-19");
        entry.projectId = 401;
        entry.taskId = 301;
        entry.notes = QStringLiteral("Offline work, part %1").arg(i);
        entry.seconds = 900 + i;
        entry.createdAt = start;
        host.entries.append(entry);
        host.ops.append(Op::make(entry.id, OpAction::create(entry.key, false), start));
    }
}

// One drain per iteration over a freshly filled queue; the filling is not timed.
void drain(benchmark::State& bench, SyncEngine& engine, test::FakeSyncHost& host, const std::function<void()>& reset)
{
    const int count = int(bench.range(0));
    for (auto _ : bench) {
        bench.PauseTiming();
        fill(host, count);
        reset();
        bench.ResumeTiming();
        const auto outcome = test::await(engine.run(), std::chrono::minutes(5));
        if (!outcome.succeeded() || !host.ops.isEmpty() || host.created.size() != count) {
            bench.SkipWithError("the queue did not drain");
            break;
        }
    }
    bench.SetItemsProcessed(bench.iterations() * count);
    bench.counters["us_per_op"] = benchmark::Counter(
        double(bench.iterations() * count) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The fake service on loopback and the production REST client signed in to it.
struct Loopback {
    test::FakeService service { test::FakeState::demo() };
    std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>();
    std::unique_ptr<AuthSession> auth;
    std::unique_ptr<APIClient> api;

    Loopback()
    {
        service.start();
        const QString token = QStringLiteral("bench-token");
        const QStringList scopes = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") };
        service.grantToken(token, scopes);
        const Credentials credentials { token, std::nullopt, QDateTime::currentDateTimeUtc().addDays(1), scopes,
            QStringLiteral("bench") };
        OAuthConfig config;
        config.issuer = service.baseUrl();
        auth = std::make_unique<AuthSession>(
            std::make_shared<InMemoryTokenStore>(credentials), OAuthClient { config, transport }, systemClock());
        api = std::make_unique<APIClient>(service.baseUrl(), auth.get(), transport, systemClock());
    }

    void reset()
    {
        service.clearRequests();
        service.withState([](test::FakeState& state) { state.entries.clear(); });
    }
};

// The floor: one create sent by the REST client alone, without the engine.
void BM_CreateRoundTrip(benchmark::State& bench)
{
    Loopback loopback;
    const NewTimeEntryBody body { 401, 301, QStringLiteral("2025-11-19"), QStringLiteral("Offline work"), 0.25 };
    for (auto _ : bench) {
        if (!test::await(loopback.api->createTimeEntry(body)).succeeded()) {
            bench.SkipWithError("the create failed");
            break;
        }
    }
    bench.SetItemsProcessed(bench.iterations());
    loopback.reset();
}

template <typename Host> void BM_DrainCreatesOverLoopback(benchmark::State& bench)
{
    Loopback loopback;
    QtScheduler scheduler;
    Host host;
    SyncEngine engine(*loopback.api, systemClock(), scheduler);
    engine.setHost(&host);
    drain(bench, engine, host, [&] { loopback.reset(); });
}

// The engine's own work: the server answers at once, in memory.
template <typename Host> void BM_DrainCreatesInMemory(benchmark::State& bench)
{
    test::FakeTimeEntriesAPI api(systemClock());
    QtScheduler scheduler;
    Host host;
    SyncEngine engine(api, systemClock(), scheduler);
    engine.setHost(&host);
    drain(bench, engine, host, [&] { api.clearCalls(); });
}

// Queues of 100, 500 and 2,000 creates: the cost of one operation should not depend on the length.
void queueLengths(benchmark::internal::Benchmark* bench)
{
    bench->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_CreateRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DrainCreatesOverLoopback<test::FakeSyncHost>)->Apply(queueLengths);
BENCHMARK(BM_DrainCreatesOverLoopback<HandingHost>)->Apply(queueLengths);
BENCHMARK(BM_DrainCreatesInMemory<test::FakeSyncHost>)->Apply(queueLengths);
BENCHMARK(BM_DrainCreatesInMemory<HandingHost>)->Apply(queueLengths);
