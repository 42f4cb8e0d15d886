// Quick add reads the sentence on every keystroke: the cost of one parse against catalogs of 300,
// 2,400 and 9,600 project and task pairs, with sentences of two to eight words; and of the first
// parse after the catalog changed, beside a parse against an unchanged catalog.
#include "Core/PairMatcher.h"
#include "Core/QuickAddParser.h"
#include "QuickAddBenchData.h"

#include <benchmark/benchmark.h>

using namespace quillmoor;
using namespace quillmoor::bench;

namespace {

// One parse per iteration, cycling through the sentences; the context is kept as the app model keeps it.
void BM_Parse(benchmark::State& state)
{
    const ParseContext context = contextOf(int(state.range(0)));
    QuickAddParser::parse(sentences.front(), context); // the catalog's names are prepared on first use
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickAddParser::parse(sentences[next], context));
        next = (next + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pairs"] = double(state.range(0));
}

// The first parse after the catalog changed, as a refresh that renamed a project leaves it: every
// iteration reads against the other of two catalogs that differ in their last project's name.
void BM_FirstParseAfterCatalogChange(benchmark::State& state)
{
    ParseContext contexts[2] = { contextOf(int(state.range(0))), contextOf(int(state.range(0))) };
    contexts[1].catalog.projects.last().name += QStringLiteral(" (renamed)");
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickAddParser::parse(sentences[next], contexts[next % 2]));
        next = (next + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pairs"] = double(state.range(0));
}

// The matcher's preparation of the catalog alone, which the first parse after a change pays.
void BM_PrepareCatalog(benchmark::State& state)
{
    const Catalog catalog = catalogOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PairMatcher(catalog));
    state.counters["pairs"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_Parse)->Arg(300)->Arg(2400)->Arg(9600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstParseAfterCatalogChange)->Arg(300)->Arg(2400)->Arg(9600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareCatalog)->Arg(300)->Arg(2400)->Arg(9600)->Unit(benchmark::kMicrosecond);
