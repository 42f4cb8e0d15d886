// The sync drain as the program runs it: the delegate's objects (the model, the tray label, the
// popover with its views, hidden or open), the state file on the work disk or in memory, and the
// fake service as a program of its own. Beside it, in the same run: the bare round trip of a
// QNetworkAccessManager POST to the same service (also sampled three times right before and three
// times right after every drain: the ratio is to their median), and the same drain by the model
// without any view.
//
// Each drain starts the program on a state file that holds `entries` entries the server already
// has (dated before the refresh window, so that the launch's refresh leaves them alone) and
// `queued` entries made offline today, each with its create queued. It is timed from the first
// create sent to the queue's end. Meanwhile a timer due every 2 ms notes how late it fires: the
// longest turn of the event loop during the drain, also without the turns that wrote the whole
// state file, and the GUI thread's own processor time in its longest turn (TurnWatch).
//
// Run under a display (xvfb-run -a), e.g.
//   build/bench/ProgramDrainBench --benchmark_repetitions=3 --benchmark_filter='queued:100/'
#include "OfflineState.h"
#include "ProgramHarness.h"

#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "App/PersistedState.h"
#include "App/RecordingNotifier.h"
#include "AppDelegate.h"
#include "UI/Screens/PopoverWindow.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

enum class Views { None = 0, Hidden = 1, Shown = 2 };

const QByteArray createBody
    = R"({"project_id":401,"task_id":301,"spent_date":"2025-11-19","notes":"Offline work","hours":0.25})";

// One create by a bare QNetworkAccessManager, answered: the floor of any operation.
class BareClient {
public:
    explicit BareClient(const QUrl& service)
        : m_request(service.resolved(QUrl(QStringLiteral("v2/time_entries"))))
    {
        m_request.setRawHeader("Authorization", QByteArray("Bearer ") + ServiceProcess::token);
        m_request.setRawHeader("Accept", "application/json");
        m_request.setRawHeader("User-Agent", "QuillmoorBench/1.0");
        m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }

    bool create()
    {
        QNetworkReply* reply = m_manager.post(m_request, createBody);
        runUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(20));
        const bool created = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201;
        reply->deleteLater();
        return created;
    }

    // Nanoseconds per create over `count` of them.
    qint64 sample(int count)
    {
        const qint64 start = nowNs();
        for (int i = 0; i < count; ++i) {
            if (!create())
                return -1;
        }
        return (nowNs() - start) / count;
    }

private:
    QNetworkAccessManager m_manager;
    QNetworkRequest m_request;
};

void BM_BareRoundTrip(benchmark::State& bench)
{
    ServiceProcess service;
    if (!service.isRunning()) {
        bench.SkipWithError("the fake service did not start");
        return;
    }
    BareClient client(service.baseUrl());
    for (auto _ : bench) {
        if (!client.create()) {
            bench.SkipWithError("the create failed");
            break;
        }
    }
    bench.SetItemsProcessed(bench.iterations());
}

void BM_ProgramDrain(benchmark::State& bench)
{
    const int queued = int(bench.range(0));
    const int known = int(bench.range(1));
    const auto views = Views(bench.range(2));
    const auto disk = Disk(bench.range(3));
    const PersistedState state = offlineState(known, queued);

    qint64 opsNs = 0, saves = 0, saveNs = 0, longestSaveNs = 0, rewrites = 0, cpuOverFrame = 0;
    double longestTurn = 0, longestTurnWithoutRewrite = 0, longestCpu = 0;
    std::vector<double> bareUs, ratios;
    for (auto _ : bench) {
        const std::unique_ptr<QTemporaryDir> folder = stateFolder(disk);
        ServiceProcess service;
        if (!folder->isValid() || !service.isRunning()) {
            bench.SkipWithError("no state folder on that disk, or the fake service did not start");
            return;
        }
        const QString path = folder->filePath(QStringLiteral("state.json"));
        FileStateStore(path).save(state);

        // The floor on this very service, sampled around the drain: a shared machine's load swings
        // within seconds, so one sample before it says little about the drain's own moment.
        std::vector<double> around;
        const auto sampleFloor = [&] {
            BareClient client(service.baseUrl());
            for (int i = 0; i < 3; ++i) {
                if (const qint64 sample = client.sample(20); sample > 0)
                    around.push_back(double(sample));
            }
        };
        sampleFloor();

        auto store = std::make_shared<WatchedStore>(std::make_shared<FileStateStore>(path), path);
        auto transport = std::make_shared<WatchingTransport>(programTransport());
        std::optional<qint64> firstCreate;
        int created = 0;
        TurnWatch turns(store.get());
        transport->onSend = [&](const HTTPRequest& request) {
            if (request.method == "POST" && !firstCreate) {
                firstCreate = nowNs();
                // The drain's turns, not the launch's (loading the file, making the views).
                turns.start();
            }
        };
        transport->onAnswer = [&](const HTTPRequest& request, const HTTPResponse& response) {
            if (request.method == "POST" && response.status == 201)
                ++created;
        };
        const AppDependencies dependencies = programDependencies(service.baseUrl(), transport, store);

        std::unique_ptr<AppDelegate> program;
        std::unique_ptr<AppModel> bare;
        AppModel* model = nullptr;
        if (views == Views::None) {
            bare = std::make_unique<AppModel>(dependencies, std::make_shared<RecordingNotifier>());
            bare->start();
            model = bare.get();
        } else {
            program = launchProgram(dependencies);
            model = &program->model();
            if (views == Views::Shown)
                program->openPopover();
        }
        const bool drained = runUntil([&] {
            return model->phase() == AppModel::Phase::Ready && model->outbox().isEmpty()
                && model->syncStatus() == SyncStatus::Idle && created == queued;
        });
        const qint64 end = nowNs();
        turns.stop();
        bench.SetIterationTime(double(end - firstCreate.value_or(end)) / 1e9);
        opsNs += end - firstCreate.value_or(end);
        longestTurn = std::max(longestTurn, turns.longestMs());
        longestTurnWithoutRewrite = std::max(longestTurnWithoutRewrite, turns.longestWithoutRewriteMs());
        longestCpu = std::max(longestCpu, turns.longestCpuMs());
        cpuOverFrame += turns.cpuOverFrame();
        saves += store->saves;
        saveNs += store->saveNs;
        longestSaveNs = std::max(longestSaveNs, store->longestSaveNs);
        rewrites += store->rewrites;

        // Going writes what the last turn left and the whole file.
        program.reset();
        bare.reset();
        const std::optional<PersistedState> saved = FileStateStore(path).load();
        if (!drained || !saved || !saved->queue.isEmpty() || saved->entries.size() < known + queued) {
            bench.SkipWithError("the queue did not drain into the file");
            return;
        }
        sampleFloor();
        const double floorNs = median(around);
        if (floorNs > 0) {
            bareUs.push_back(floorNs / 1e3);
            ratios.push_back(double(end - firstCreate.value_or(end)) / queued / floorNs);
        }
    }
    const double ops = double(bench.iterations()) * queued;
    bench.SetItemsProcessed(int64_t(ops));
    bench.counters["us_per_op"] = double(opsNs) / 1e3 / ops;
    if (!ratios.empty()) {
        bench.counters["bare_round_trip_us"] = median(bareUs);
        bench.counters["x_round_trip"] = median(ratios);
    }
    bench.counters["longest_turn_ms"] = longestTurn;
    bench.counters["longest_turn_apart_from_rewrites_ms"] = longestTurnWithoutRewrite;
    // The GUI thread's own time in its longest turn, and the turns that used more than a frame.
    bench.counters["longest_turn_cpu_ms"] = longestCpu;
    bench.counters["turns_over_16ms_cpu"] = double(cpuOverFrame) / double(bench.iterations());
    bench.counters["longest_save_ms"] = double(longestSaveNs) / 1e6;
    bench.counters["save_us_per_op"] = double(saveNs) / 1e3 / ops;
    bench.counters["saves_per_op"] = double(saves) / ops;
    bench.counters["rewrites"] = double(rewrites) / double(bench.iterations());
}

} // namespace

BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
// views: 0 none (the model alone), 1 the program with its popover hidden, 2 with it open.
// disk: 0 the work disk, 1 memory (/dev/shm).
BENCHMARK(BM_ProgramDrain)
    ->ArgsProduct({ { 100, 2000 }, { 200, 2000, 8000 }, { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames({ "queued", "entries", "views", "disk" })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
