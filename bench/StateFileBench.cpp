// Save and load of a large saved state: every user action and every step of the sync drain saves
// it on the main thread; a start loads it.
#include "App/FileStateStore.h"
#include "App/StateJournal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <memory>
#include <unistd.h>

#include <benchmark/benchmark.h>

using namespace quillmoor;

namespace {

PersistedState largeState(int entryCount, int opCount)
{
    const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
    PersistedState state;
    state.profile = Profile { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
        QStringLiteral("Europe/Berlin") };
    state.account = AccountInfo { QStringLiteral("Acme Inc."), QStringLiteral("Monday"), false };
    for (int p = 0; p < 100; ++p) {
        CatalogProject project { p, QStringLiteral("Project number %1").arg(p), QStringLiteral("P%1").arg(p), p / 4,
            QStringLiteral("Client %1").arg(p / 4), {} };
        for (int t = 0; t < 8; ++t)
            project.tasks.append(
                CatalogTask { p * 100 + t, QStringLiteral("Task %1 of the project").arg(t), t % 2 == 0 });
        state.catalog.projects.append(project);
    }
    for (int i = 0; i < entryCount; ++i) {
        state.entries.append(LocalEntry { LocalEntry::serverKey(i), i,
            QStringLiteral("2025-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i % 100,
            QStringLiteral("Project number %1").arg(i % 100), i % 25, QStringLiteral("Client %1").arg(i % 25),
            i % 100 * 100, QStringLiteral("Task 1 of the project"),
            QStringLiteral("Worked on the thing that needed doing, number %1").arg(i), 3600 + i, std::nullopt,
            std::nullopt, i % 7 == 0, t0.addSecs(-i * 60), std::nullopt });
    }
    for (int i = 0; i < opCount; ++i)
        state.queue.append(Op { QStringLiteral("8C2E6F1A-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')), i,
            OpAction::update({ EntryField::Notes, EntryField::Hours }), 0, t0, t0, false });
    state.savedAt = t0;
    return state;
}

// The state file's folder: a new one under QUILLMOOR_BENCH_DIR when set (to compare disks, or
// memory), else under the system's temporary folder.
QTemporaryDir stateFolder()
{
    const QString base = qEnvironmentVariable("QUILLMOOR_BENCH_DIR");
    return base.isEmpty() ? QTemporaryDir() : QTemporaryDir(base + QStringLiteral("/quillmoor-bench-XXXXXX"));
}

// The settled change of one step of the sync drain: the operation sent leaves the head of the queue
// and its entry takes the server's id. Appended to the journal, with the file written again whenever
// the journal outgrows it (that cost spread over the changes, as in the app).
void BM_SaveChange(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    FileStateStore store(dir.filePath(QStringLiteral("state.json")));
    const PersistedState initial = largeState(int(bench.range(0)), int(bench.range(1)));
    PersistedState state = initial;
    store.save(state);
    qint64 compactions = 0;
    for (auto _ : bench) {
        if (state.queue.isEmpty()) {
            bench.PauseTiming();
            state = initial;
            store.save(state);
            bench.ResumeTiming();
        }
        const qint64 entryId = state.queue.first().entryId;
        state.queue.removeFirst();
        state.entries[entryId].id = 1'000'000 + entryId;
        const qint64 before = QFileInfo(store.journalPath()).size();
        store.save(state);
        compactions += QFileInfo(store.journalPath()).size() < before;
    }
    bench.counters["file_writes"] = double(compactions);
}

// The saves of a drain as the GUI thread meets them: each step's save, then the events it handles
// before the next step (where the store's own posted work runs). The time reported is the longest
// of these spans in a run of `drainSteps` steps, which is what can hold a frame back; the journal
// reaches its limit, and the file is written, a few times in such a run. On a shared machine the
// longest span also catches the moments the thread waited for the processor or the disk: the
// counter "cpu_ms" is the longest time the thread itself ran in one span, which they do not touch.
constexpr int drainSteps = 400;

qint64 threadNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BM_LongestSave(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const PersistedState initial = largeState(int(bench.range(0)), int(bench.range(1)));
    QList<qint64> cpu;
    for (auto _ : bench) {
        bench.PauseTiming();
        FileStateStore store(dir.filePath(QStringLiteral("state.json")));
        PersistedState state = initial;
        store.save(state);
        QCoreApplication::processEvents();
        qint64 longest = 0;
        qint64 longestCpu = 0;
        const auto span = [&](auto&& work) {
            QElapsedTimer timer;
            const qint64 cpuBefore = threadNanoseconds();
            timer.start();
            work();
            longest = std::max(longest, timer.nsecsElapsed());
            longestCpu = std::max(longestCpu, threadNanoseconds() - cpuBefore);
        };
        for (int step = 0; step < drainSteps && !state.queue.isEmpty(); ++step) {
            const qint64 entryId = state.queue.first().entryId;
            state.queue.removeFirst();
            state.entries[entryId].id = 1'000'000 + entryId;
            span([&] { store.save(state); });
            span([] { QCoreApplication::processEvents(); });
        }
        bench.SetIterationTime(double(longest) / 1e9);
        cpu.append(longestCpu);
        bench.ResumeTiming();
    }
    std::sort(cpu.begin(), cpu.end());
    bench.counters["cpu_ms"] = double(cpu[cpu.size() / 2]) / 1e6;
}

// The reference for the longest save: the longest of as many raw appends of one line, each flushed,
// on the same disk.
void BM_LongestAppend(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const QByteArray record = largeState(0, 1).queue.first().id.toUtf8().repeated(8) + '\n';
    QList<qint64> cpu;
    for (auto _ : bench) {
        QFile journal(dir.filePath(QStringLiteral("raw.journal")));
        if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            bench.SkipWithError("no journal");
            return;
        }
        qint64 longest = 0;
        qint64 longestCpu = 0;
        QElapsedTimer timer;
        for (int step = 0; step < drainSteps; ++step) {
            const qint64 cpuBefore = threadNanoseconds();
            timer.start();
            journal.write(record);
            journal.flush();
            ::fdatasync(journal.handle());
            longest = std::max(longest, timer.nsecsElapsed());
            longestCpu = std::max(longestCpu, threadNanoseconds() - cpuBefore);
        }
        bench.SetIterationTime(double(longest) / 1e9);
        cpu.append(longestCpu);
    }
    std::sort(cpu.begin(), cpu.end());
    bench.counters["cpu_ms"] = double(cpu[cpu.size() / 2]) / 1e6;
}

// The whole file written at once, with a new journal, as the first save of a store does (and one
// after a journal fails, and the last at quit): what every save cost before the journal.
void BM_SaveWhole(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const PersistedState state = largeState(int(bench.range(0)), int(bench.range(1)));
    for (auto _ : bench) {
        bench.PauseTiming();
        auto store = std::make_unique<FileStateStore>(dir.filePath(QStringLiteral("state.json")));
        bench.ResumeTiming();
        store->save(state);
        bench.PauseTiming();
        store.reset();
        bench.ResumeTiming();
    }
    bench.counters["bytes"] = double(state.toJson().size());
}

// A change of the catalog: a journal line that carries the whole catalog, and (being larger than
// the journal's limit) a new file begun in the background.
void BM_SaveCatalogChange(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    FileStateStore store(dir.filePath(QStringLiteral("state.json")));
    const PersistedState state = largeState(int(bench.range(0)), int(bench.range(1)));
    PersistedState other = state;
    other.catalog.projects.removeLast();
    store.save(state);
    bool flip = false;
    for (auto _ : bench) {
        store.save((flip = !flip) ? other : state);
        QCoreApplication::processEvents();
    }
}

// A start after a normal quit: the file alone.
void BM_LoadState(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const QString path = dir.filePath(QStringLiteral("state.json"));
    FileStateStore(path).save(largeState(int(bench.range(0)), int(bench.range(1))));
    for (auto _ : bench) {
        // A new store each time, as at a start: a store that loads again frees what it held.
        bench.PauseTiming();
        auto store = std::make_unique<FileStateStore>(path);
        bench.ResumeTiming();
        auto loaded = store->load();
        // The app keeps what it loaded: freeing it is no part of a start.
        bench.PauseTiming();
        if (!loaded)
            bench.SkipWithError("the saved state did not load");
        loaded.reset();
        store.reset();
        bench.ResumeTiming();
    }
}

// The reference for the loads: the file's bytes read whole, as the store reads them, and nothing
// made of them.
void BM_ReadFile(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const QString path = dir.filePath(QStringLiteral("state.json"));
    FileStateStore(path).save(largeState(int(bench.range(0)), int(bench.range(1))));
    for (auto _ : bench) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            bench.SkipWithError("the state file cannot be opened");
            break;
        }
        benchmark::DoNotOptimize(file.readAll());
    }
    bench.counters["bytes"] = double(QFileInfo(path).size());
}

// A start after a kill with the journal at its longest: as many drain steps as fit before the file
// would be written again.
void BM_LoadWithJournal(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    const QString path = dir.filePath(QStringLiteral("state.json"));
    PersistedState state = largeState(int(bench.range(0)), int(bench.range(1)));
    qint64 lines = 0;
    QString journalPath;
    {
        FileStateStore writer(path);
        writer.save(state);
        journalPath = writer.journalPath();
        // The journal's file runs on with zeros laid ahead: its lines end at the last line break.
        QFile journal(journalPath);
        qint64 journalBytes = journal.open(QIODevice::ReadOnly) ? journal.readAll().lastIndexOf('\n') + 1 : 0;
        while (!state.queue.isEmpty()) {
            PersistedState next = state;
            const qint64 entryId = next.queue.first().entryId;
            next.queue.removeFirst();
            next.entries[entryId].id = 1'000'000 + entryId;
            // The line that reaches the limit begins a new file.
            const qint64 lineBytes = StateJournal::change(state, next, lines + 1).size() + 1;
            if (journalBytes + lineBytes >= FileStateStore::journalLimitBytes)
                break;
            writer.save(next);
            state = next;
            journalBytes += lineBytes;
            ++lines;
        }
        // Both kept as a kill would leave them: the writer's quit folds the journal into a new file.
        QFile::copy(path, path + QStringLiteral(".kept"));
        QFile::copy(journalPath, journalPath + QStringLiteral(".kept"));
    }
    for (const QString& kept : { path, journalPath }) {
        QFile::remove(kept);
        QFile::rename(kept + QStringLiteral(".kept"), kept);
    }
    QFile file(path);
    if (lines > 0 && file.open(QIODevice::ReadOnly) && PersistedState::fromJson(file.readAll()) == state) {
        bench.SkipWithError("the file holds the changes already: the journal would not be read");
        return;
    }
    for (auto _ : bench) {
        bench.PauseTiming();
        auto store = std::make_unique<FileStateStore>(path);
        bench.ResumeTiming();
        auto loaded = store->load();
        bench.PauseTiming();
        if (!loaded || *loaded != state)
            bench.SkipWithError("the saved state did not load");
        loaded.reset();
        store.reset();
        bench.ResumeTiming();
    }
    bench.counters["journal_lines"] = double(lines);
    bench.counters["journal_bytes"] = double(QFileInfo(journalPath).size());
}

// What a journal of the queue would pay per change at least: one record of an operation appended
// to a file and flushed, on the same disk as the saves above.
void BM_JournalAppend(benchmark::State& bench)
{
    const QTemporaryDir dir = stateFolder();
    QFile journal(dir.filePath(QStringLiteral("queue.journal")));
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append)) {
        bench.SkipWithError("no journal");
        return;
    }
    const QByteArray record = largeState(0, 1).queue.first().id.toUtf8().repeated(8) + '\n';
    for (auto _ : bench) {
        journal.write(record);
        journal.flush();
        ::fdatasync(journal.handle());
    }
}

// The line of one drain step alone, without the file: finding what changed walks both lists.
void BM_ChangeLine(benchmark::State& bench)
{
    const PersistedState before = largeState(int(bench.range(0)), int(bench.range(1)));
    PersistedState after = before;
    const qint64 entryId = after.queue.first().entryId;
    after.queue.removeFirst();
    after.entries[entryId].id = 1'000'000 + entryId;
    for (auto _ : bench)
        benchmark::DoNotOptimize(StateJournal::change(before, after, 1));
}

// The JSON alone, without the file: what the save and load spend besides the disk.
void BM_EncodeState(benchmark::State& bench)
{
    const PersistedState state = largeState(int(bench.range(0)), int(bench.range(1)));
    for (auto _ : bench)
        benchmark::DoNotOptimize(state.toJson());
}

void BM_DecodeState(benchmark::State& bench)
{
    const QByteArray json = largeState(int(bench.range(0)), int(bench.range(1))).toJson();
    for (auto _ : bench) {
        std::optional<PersistedState> state = PersistedState::fromJson(json);
        benchmark::DoNotOptimize(state);
        bench.PauseTiming();
        state.reset();
        bench.ResumeTiming();
    }
}

} // namespace

// 500, 2,000 and 8,000 entries with a quarter as many queued operations; the JSON alone is the
// reference for the file's own cost (the write, its flush and the folder's, the read).
void sizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({ 500, 125 })
        ->Args({ 2000, 500 })
        ->Args({ 8000, 2000 })
        ->ArgNames({ "entries", "queued" })
        ->Unit(benchmark::kMillisecond);
}

// The loads also at 5,000 entries, where a start's cost of reading names and texts was measured.
void loadSizes(benchmark::internal::Benchmark* bench)
{
    sizes(bench);
    bench->Args({ 5000, 1250 });
}

BENCHMARK(BM_EncodeState)->Apply(sizes);
BENCHMARK(BM_DecodeState)->Apply(loadSizes);
BENCHMARK(BM_ChangeLine)->Apply(sizes);
BENCHMARK(BM_SaveChange)->Apply(sizes);
BENCHMARK(BM_SaveWhole)->Apply(sizes);
BENCHMARK(BM_ReadFile)->Apply(loadSizes);
BENCHMARK(BM_LoadState)->Apply(loadSizes);
BENCHMARK(BM_LoadWithJournal)->Apply(sizes);
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCatalogChange)->Apply(sizes);
BENCHMARK(BM_LongestSave)
    ->Args({ 8000, 2000 })
    ->ArgNames({ "entries", "queued" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestAppend)->UseManualTime()->Unit(benchmark::kMillisecond);
