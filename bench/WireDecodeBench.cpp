// The decode of the large account's list answers (300 projects of 8 tasks, 2,000 entries) as the
// REST client reads them into records, beside a plain decode of the same bytes by the project's
// JSON reader. The bodies are those the fake service sends, fetched once over loopback by the
// program's transport; only the reading is timed. Steady instruction counts of one reading come
// from callgrind, collecting in decodeRecords (or decodePlain) only:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*decodeRecords*'
//     build/bench/WireDecodeBench --benchmark_filter=Records --benchmark_min_time=0
#include "Net/JSON.h"
#include "Net/NetworkTransport.h"
#include "Net/ProjectAssignmentsPage.h"
#include "Net/TimeEntriesPage.h"
#include "fakeservice/FakeService.h"
#include "support/AwaitTask.h"

#include <benchmark/benchmark.h>

using namespace quillmoor;

namespace {

const QByteArray token = "bench-token";

// The two list answers of a refresh of the large account, as sent.
struct Answers {
    QByteArray entries;
    QByteArray assignments;
    qint64 bytes() const { return entries.size() + assignments.size(); }
};

QByteArray fetch(NetworkTransport& transport, const QUrl& url)
{
    HTTPRequest request;
    request.url = url;
    request.headers = { { "Authorization", "Bearer " + token }, { "Accept", "application/json" } };
    request.maxAnswerBytes = 32LL << 20;
    const test::Outcome<HTTPResponse> answer = test::await(transport.send(request));
    if (!answer.succeeded() || answer.value->status != 200)
        qFatal("the fake service did not answer the list");
    return answer.value->data;
}

const Answers& answers()
{
    static const Answers fetched = [] {
        test::FakeState state = test::FakeState::large(300, 8, 2000);
        state.accessTokens.insert(QString::fromLatin1(token), { { QStringLiteral("quillmoor:read") }, std::nullopt });
        test::FakeService service(std::move(state));
        service.start();
        NetworkTransport transport;
        const QString base = service.baseUrl().toString();
        Answers bodies;
        bodies.entries = fetch(transport, QUrl(base + QStringLiteral("v2/time_entries?page=1&per_page=2000")));
        bodies.assignments
            = fetch(transport, QUrl(base + QStringLiteral("v2/users/me/project_assignments?page=1&per_page=2000")));
        service.stop();
        return bodies;
    }();
    return fetched;
}

void report(benchmark::State& bench)
{
    bench.counters["answer_kB"] = double(answers().bytes()) / 1024;
    bench.SetBytesProcessed(bench.iterations() * answers().bytes());
}

// The reference: each body read as one JSON object, nothing taken out of it.
[[gnu::noinline]] void decodePlain(const Answers& bodies)
{
    benchmark::DoNotOptimize(JSON::reader(bodies.entries));
    benchmark::DoNotOptimize(JSON::reader(bodies.assignments));
}

// What the client does with each list answer: every record read, field by field. The records read.
[[gnu::noinline]] qsizetype decodeRecords(const Answers& bodies)
{
    const TimeEntriesPage entries = JSON::decode<TimeEntriesPage>(bodies.entries);
    const ProjectAssignmentsPage assignments = JSON::decode<ProjectAssignmentsPage>(bodies.assignments);
    return entries.timeEntries.size() + assignments.projectAssignments.size();
}

void BM_PlainDecode(benchmark::State& bench)
{
    const Answers& bodies = answers();
    for (auto _ : bench)
        decodePlain(bodies);
    report(bench);
}

void BM_RecordsDecode(benchmark::State& bench)
{
    const Answers& bodies = answers();
    qsizetype records = 0;
    for (auto _ : bench)
        benchmark::DoNotOptimize(records = decodeRecords(bodies));
    if (records != 2300)
        bench.SkipWithError("the answers did not hold the large account");
    report(bench);
}

} // namespace

BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsDecode)->Unit(benchmark::kMillisecond);
