// The program's own time in a refresh of the large account (300 projects of 8 tasks, 2,000 or
// 8,000 entries in the window a refresh reads), against the fake service as a program of its own:
// from each answer to the program's next request, or, after the last answer, to the end of the
// turn that saved what the refresh brought (the merge, the save, the views), summed. The reference, in the same run: a
// plain decode of the same answer bodies by the project's JSON reader.
//
// The program has read the account once at launch; each sample is a later refresh (as the timed one
// or the one on opening the popover runs), the clock moved on past the 15 s between refreshes. The
// first refresh, into a model without entries, is given apart. The longest turn of the event loop
// during a refresh, and until the heap has been trimmed after it, is what a key or a click waits
// for at worst meanwhile: its wall time and the GUI thread's own processor time (TurnWatch). The
// resident memory is given as the refresh ends and once the heap is trimmed. Run under a display
// (xvfb-run -a).
#include "ProgramHarness.h"

#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "App/RecordingNotifier.h"
#include "AppDelegate.h"
#include "Net/JSON.h"

#include <QAbstractEventDispatcher>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

enum class Views { None = 0, Hidden = 1, Shown = 2 };

// Past the delay after which the heap is trimmed once the answers stop.
constexpr std::chrono::milliseconds trimWatch { 1500 };

// Sums the program's time between the answers of a refresh and what follows each: from an answer
// (none other on its way) to the next request, and from the last answer to the end of the turn that
// saved its outcome. Beside the time, the processor time the GUI thread used in those spans.
class RefreshClock final : public QObject {
public:
    RefreshClock(WatchingTransport& transport, WatchedStore& store)
    {
        transport.onSend = [this](const HTTPRequest&) {
            ++m_outstanding;
            close();
        };
        transport.onAnswer = [this](const HTTPRequest& request, const HTTPResponse& response) {
            --m_outstanding;
            bodies.append(response.data);
            if (request.url.path().endsWith(QLatin1String("project_assignments")))
                m_lastAnswered = true;
            // Another answer still on its way: the program waits for it rather than working.
            if (m_outstanding == 0)
                open();
        };
        store.onSave = [this] {
            if (m_lastAnswered)
                m_saved = true;
        };
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_saved && m_outstanding == 0 && !done) {
                close();
                done = true;
            }
        });
    }

    void start()
    {
        programNs = 0;
        guiCpuNs = 0;
        bodies.clear();
        done = false;
        m_lastAnswered = false;
        m_saved = false;
        m_openSince.reset();
    }

    qint64 programNs = 0;
    qint64 guiCpuNs = 0;
    QList<QByteArray> bodies;
    bool done = false;

private:
    void open()
    {
        m_openSince = nowNs();
        m_cpuSince = threadCpuNs();
    }
    void close()
    {
        if (!m_openSince)
            return;
        programNs += nowNs() - *m_openSince;
        guiCpuNs += threadCpuNs() - m_cpuSince;
        m_openSince.reset();
    }

    int m_outstanding = 0;
    bool m_lastAnswered = false;
    bool m_saved = false;
    std::optional<qint64> m_openSince;
    qint64 m_cpuSince = 0;
};

qint64 plainDecodeNs(const QList<QByteArray>& bodies)
{
    const qint64 start = nowNs();
    for (const QByteArray& body : bodies) {
        if (!body.isEmpty())
            benchmark::DoNotOptimize(JSON::reader(body));
    }
    return nowNs() - start;
}

void BM_RefreshOfLargeAccount(benchmark::State& bench)
{
    const auto views = Views(bench.range(0));
    const auto disk = Disk(bench.range(1));
    const int entries = int(bench.range(2));
    ServiceProcess service({ QStringLiteral("--large"), QStringLiteral("--entries"), QString::number(entries) });
    const std::unique_ptr<QTemporaryDir> folder = stateFolder(disk);
    if (!service.isRunning() || !folder->isValid()) {
        bench.SkipWithError("no state folder on that disk, or the fake service did not start");
        return;
    }
    auto transport = std::make_shared<WatchingTransport>(programTransport());
    const QString path = folder->filePath(QStringLiteral("state.json"));
    auto store = std::make_shared<WatchedStore>(std::make_shared<FileStateStore>(path), path);
    RefreshClock clock(*transport, *store);
    // Moved on by hand past the spacing between two refreshes.
    auto offset = std::make_shared<qint64>(0);
    const Clock shifted = [offset] { return QDateTime::currentDateTimeUtc().addSecs(*offset); };
    const AppDependencies dependencies = programDependencies(service.baseUrl(), transport, store, shifted);

    clock.start();
    std::unique_ptr<AppDelegate> program;
    std::unique_ptr<AppModel> bare;
    if (views == Views::None) {
        bare = std::make_unique<AppModel>(dependencies, std::make_shared<RecordingNotifier>());
        bare->start();
    } else {
        program = launchProgram(dependencies);
    }
    AppModel& model = bare ? *bare : program->model();
    if (!runUntil([&] { return clock.done; }, std::chrono::seconds(60)) || model.entries().size() < entries) {
        bench.SkipWithError("the launch's refresh did not bring the account in");
        return;
    }
    const double firstMs = double(clock.programNs) / 1e6;
    const double firstDecodeMs = double(plainDecodeNs(clock.bodies)) / 1e6;
    if (views == Views::Shown)
        program->openPopover();
    runUntilQuiet(std::chrono::milliseconds(500));

    std::vector<double> programMs, decodeMs, turnMs, guiMs, turnCpuMs, overFrame, untrimmedMB, residentMB;
    qint64 bytes = 0;
    TurnWatch turns;
    for (auto _ : bench) {
        *offset += 20;
        clock.start();
        turns.start();
        model.appeared();
        if (!runUntil([&] { return clock.done; }, std::chrono::seconds(60))) {
            bench.SkipWithError("the refresh did not end");
            return;
        }
        untrimmedMB.push_back(double(residentBytes()) / (1024 * 1024));
        // The turns after it as well: the heap is trimmed a moment after the last answer.
        runUntilQuiet(trimWatch);
        turns.stop();
        residentMB.push_back(double(residentBytes()) / (1024 * 1024));
        turnCpuMs.push_back(turns.longestCpuMs());
        overFrame.push_back(double(turns.cpuOverFrame()));
        turnMs.push_back(turns.longestMs());
        guiMs.push_back(double(clock.guiCpuNs) / 1e6);
        bench.SetIterationTime(double(clock.programNs) / 1e9);
        programMs.push_back(double(clock.programNs) / 1e6);
        decodeMs.push_back(double(plainDecodeNs(clock.bodies)) / 1e6);
        bytes = 0;
        for (const QByteArray& body : std::as_const(clock.bodies))
            bytes += body.size();
        runUntilQuiet(std::chrono::milliseconds(200));
    }
    bench.counters["program_ms"] = median(programMs);
    bench.counters["plain_decode_ms"] = median(decodeMs);
    bench.counters["x_decode"] = median(programMs) / median(decodeMs);
    bench.counters["answer_kB"] = double(bytes) / 1024;
    // Of the program's time, what the GUI thread spent; the rest is work on other threads.
    bench.counters["gui_thread_ms"] = median(guiMs);
    // What a key or click waits for at worst while the refresh runs.
    bench.counters["longest_turn_ms"] = median(turnMs);
    // The GUI thread's own time in its longest turn, from the refresh to past the heap's trim, and
    // the turns that used more than a frame of it; the resident memory once the heap is trimmed.
    bench.counters["longest_turn_cpu_ms"] = median(turnCpuMs);
    bench.counters["longest_turn_cpu_ms_max"] = *std::max_element(turnCpuMs.begin(), turnCpuMs.end());
    bench.counters["turns_over_16ms_cpu"] = median(overFrame);
    bench.counters["resident_untrimmed_MB"] = median(untrimmedMB);
    bench.counters["resident_MB"] = median(residentMB);
    bench.counters["first_refresh_program_ms"] = firstMs;
    bench.counters["first_refresh_x_decode"] = firstMs / firstDecodeMs;
}

} // namespace

// views: 0 the model alone, 1 the program with its popover hidden, 2 with it open; disk: 0 work,
// 1 memory; entries: in the window a refresh reads.
BENCHMARK(BM_RefreshOfLargeAccount)
    ->ArgsProduct({ { 0, 1, 2 }, { 0, 1 }, { 2000, 8000 } })
    ->ArgNames({ "views", "disk", "entries" })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
