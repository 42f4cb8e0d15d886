// One quick-add keystroke as the app runs it: the text goes into the model, and the view reads it
// again with a fresh parse context from the model (today, catalog, usage of the entries, week start).
// The model holds 500, 2,000 or 8,000 entries loaded from a real state file and a catalog of 2,400 or
// 9,600 pairs. The reference, measured in the same run, is the same parse with a context made once.
#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "Core/QuickAddParser.h"
#include "QuickAddBenchData.h"
#include "support/ModelServices.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

// Every text the field holds while the sentences are typed one character at a time.
QStringList typedTexts()
{
    QStringList texts;
    for (const QString& sentence : sentences) {
        for (qsizetype length = 1; length <= sentence.size(); ++length)
            texts.append(sentence.left(length));
    }
    return texts;
}

// A started model whose state file holds `entryCount` entries and a catalog of `pairCount` pairs.
struct LoadedModel {
    LoadedModel(int entryCount, int pairCount)
    {
        auto store = std::make_shared<FileStateStore>(folder.filePath(QStringLiteral("state.json")));
        PersistedState state;
        state.catalog = catalogOf(pairCount);
        state.entries = entriesOf(entryCount, state.catalog, today);
        state.savedAt = services.clock.now();
        store->save(state);
        AppDependencies dependencies = services.dependencies(false);
        dependencies.stateStore = store;
        model = std::make_unique<AppModel>(dependencies);
        model->start();
    }

    // 2025-11-19, the day of the services' clock in their time zone.
    const QString today = QStringLiteral("2025-11-19");
    QTemporaryDir folder;
    test::ModelServices services;
    std::unique_ptr<AppModel> model;
};

void label(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = double(state.range(0));
    state.counters["pairs"] = double(state.range(1));
}

void BM_Keystroke(benchmark::State& state)
{
    LoadedModel loaded(int(state.range(0)), int(state.range(1)));
    AppModel& model = *loaded.model;
    const QStringList texts = typedTexts();
    // The catalog's names are prepared, and the usage counted, when the field first shows.
    QuickAddParser::parse(texts.front(), model.parseContext());
    qsizetype next = 0;
    for (auto _ : state) {
        model.setQuickAddText(texts[next]);
        benchmark::DoNotOptimize(QuickAddParser::parse(model.quickAddText(), model.parseContext()));
        next = (next + 1) % texts.size();
    }
    label(state);
}

// The reference: the same texts parsed against a context made once.
void BM_ParseWithReadyContext(benchmark::State& state)
{
    LoadedModel loaded(int(state.range(0)), int(state.range(1)));
    const ParseContext context = loaded.model->parseContext();
    const QStringList texts = typedTexts();
    QuickAddParser::parse(texts.front(), context);
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickAddParser::parse(texts[next], context));
        next = (next + 1) % texts.size();
    }
    label(state);
}

// What the first keystroke after a change of the entries pays on top: counting their recent use.
void BM_CountUsage(benchmark::State& state)
{
    LoadedModel loaded(int(state.range(0)), int(state.range(1)));
    const QList<LocalEntry>& entries = loaded.model->entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuickAddParser::usage(entries, loaded.today));
    label(state);
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({ "entries", "pairs" });
    for (const int pairs : { 2400, 9600 }) {
        for (const int entries : { 500, 2000, 8000 })
            benchmark->Args({ entries, pairs });
    }
    benchmark->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_Keystroke)->Apply(sizes);
BENCHMARK(BM_ParseWithReadyContext)->Apply(sizes);
BENCHMARK(BM_CountUsage)->Apply(sizes);
