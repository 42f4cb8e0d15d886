// Quick add reads the sentence on every keystroke: the cost of one parse against catalogs of 300,
// 2,400 and 9,600 project and task pairs, with sentences of two to eight words.
#include "Core/PairMatcher.h"
#include "Core/QuickAddParser.h"

#include <QStringList>

#include <benchmark/benchmark.h>

using namespace quillmoor;

namespace {

const QStringList clientWords{"Northwind", "Blue Harbor", "Contoso", "Fabrikam", "Globex", "Initech", "Umbrella",
                              "Stark", "Wayne", "Tyrell", "Soylent", "Hooli", "Vandelay", "Pied Piper", "Acme",
                              "Wonka", "Cyberdyne", "Gringotts", "Monarch", "Oceanic"};
const QStringList clientKinds{"Traders", "Logistics", "Industries", "Health", "Labs", "Foods", "Media", "Bank",
                              "Studios", "Group"};
const QStringList projectFirst{"Website", "Mobile App", "Brand", "Data Platform", "Customer Portal", "Marketing",
                               "Onboarding", "Payments", "Analytics", "Intranet", "Checkout", "Search",
                               "Support Desk", "Loyalty", "Newsletter"};
const QStringList projectSecond{"Redesign", "Launch", "Refresh", "Migration", "Rollout", "Audit", "Maintenance",
                                "Phase 2", "Overhaul", "Pilot", "Retainer", "Integration"};
const QStringList taskNames{"Design", "Development", "Project Management", "QA Testing", "Client Meetings",
                            "Content Writing", "Code Review", "Research", "UX Workshops", "Deployment",
                            "Bug Fixing", "Documentation", "Sprint Planning", "Copywriting", "Data Analysis",
                            "Illustration", "Frontend Development", "Backend Development", "Support",
                            "Training", "Discovery", "Strategy", "Account Management", "Internal Meetings"};

// `pairs` project and task pairs, eight tasks to a project, with clients shared by several projects.
Catalog catalogOf(int pairs)
{
    Catalog catalog;
    for (int p = 0; p * 8 < pairs; ++p) {
        CatalogProject project;
        project.id = 1000 + p;
        project.name = projectFirst[p % projectFirst.size()] + u' ' + projectSecond[(p / 3) % projectSecond.size()];
        if (p >= projectFirst.size() * projectSecond.size())
            project.name += QStringLiteral(" %1").arg(p / (projectFirst.size() * projectSecond.size()) + 1);
        project.clientId = p % 97;
        project.clientName = clientWords[(p * 7) % clientWords.size()] + u' ' + clientKinds[(p / 2) % clientKinds.size()];
        if (p % 3 == 0)
            project.code = QStringLiteral("%1-%2").arg(project.clientName.left(3).toUpper()).arg(p, 3, 10, QLatin1Char('0'));
        for (int t = 0; t < 8 && p * 8 + t < pairs; ++t)
            project.tasks.append(CatalogTask{p * 100 + t, taskNames[(p * 5 + t * 3) % taskNames.size()], t % 3 != 0});
        catalog.projects.append(project);
    }
    return catalog;
}

// Entries, starts, typos, notes and trailing days, two to eight words each.
const QStringList sentences{
    "2h website redesign design",
    "1:30 mobile app launch qa testing yesterday",
    "northwind code review",
    "start brand refresh",
    "payments migration bug fixng fixed the login page 45 min",
    "45m sprint planning with the team",
    "analytics audit data analysis friday",
    "worked on the quarterly report for finance",
    "3h globex checkout deployment",
    "go to reports",
    "1.5 custmer portal support tickets",
    "support desk documentation wrote setup guide yesterday",
    "onboarding pilot ux workshops",
    "2 h intranet",
    "marketing retainer copywriting landing page headline 2h",
    "search overhaul backend development 12 mar",
};

ParseContext contextOf(int pairs)
{
    ParseContext context;
    context.today = QStringLiteral("2024-03-13");
    context.catalog = catalogOf(pairs);
    // Recent use spread over a tenth of the pairs.
    for (int p = 0; p * 8 < pairs; p += 10)
        context.usage.insert(QStringLiteral("%1:%2").arg(1000 + p).arg(p * 100 + 1), p % 13);
    return context;
}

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

// The first parse after the catalog changed: the names are prepared again.
void BM_PrepareCatalog(benchmark::State& state)
{
    const Catalog catalog = catalogOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PairMatcher(catalog));
    state.counters["pairs"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_Parse)->Arg(300)->Arg(2400)->Arg(9600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareCatalog)->Arg(300)->Arg(2400)->Arg(9600)->Unit(benchmark::kMicrosecond);
