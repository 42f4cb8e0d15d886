// The quick-add reader tries up to four token windows as a duration at each position of the
// sentence, on every keystroke.
#include "Core/DurationText.h"

#include <benchmark/benchmark.h>

using namespace quillmoor;

namespace {

void checkText(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DurationText::check(text));
}

void checkHoursAndMinutes(benchmark::State& state)
{
    checkText(state, QStringLiteral("2 h 30"));
}

void checkDecimalHours(benchmark::State& state)
{
    checkText(state, QStringLiteral("1,5"));
}

// A window that starts with a digit but matches no form runs all four expressions.
void checkNoForm(benchmark::State& state)
{
    checkText(state, QStringLiteral("2 acme logo yesterday"));
}

void checkLongNumber(benchmark::State& state)
{
    checkText(state, QString(state.range(0), u'9') + u'h');
}

} // namespace

BENCHMARK(checkHoursAndMinutes);
BENCHMARK(checkDecimalHours);
BENCHMARK(checkNoForm);
BENCHMARK(checkLongNumber)->Arg(40)->Arg(10'000);
