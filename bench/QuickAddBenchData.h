#pragma once

// The catalogs, sentences and entries that the quick-add benchmarks read: catalogs of a few hundred to
// ten thousand project and task pairs with realistic names, and entries spread over recent days.
#include "Core/Catalog.h"
#include "Core/LocalDate.h"
#include "Core/LocalEntry.h"
#include "Core/ParseContext.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace quillmoor::bench {

inline const QStringList clientWords { "Northwind", "Blue Harbor", "Contoso", "Fabrikam", "Globex", "Initech",
    "Umbrella", "Stark", "Wayne", "Tyrell", "Soylent", "Hooli", "Vandelay", "Pied Piper", "Acme", "Wonka", "Cyberdyne",
    "Gringotts", "Monarch", "Oceanic" };
inline const QStringList clientKinds { "Traders", "Logistics", "Industries", "Health", "Labs", "Foods", "Media", "Bank",
    "Studios", "Group" };
inline const QStringList projectFirst { "Website", "Mobile App", "Brand", "Data Platform", "Customer Portal",
    "Marketing", "Onboarding", "Payments", "Analytics", "Intranet", "Checkout", "Search", "Support Desk", "Loyalty",
    "Newsletter" };
inline const QStringList projectSecond { "Redesign", "Launch", "Refresh", "Migration", "Rollout", "Audit",
    "Maintenance", "Phase 2", "Overhaul", "Pilot", "Retainer", "Integration" };
inline const QStringList taskNames { "Design", "Development", "Project Management", "QA Testing", "Client Meetings",
    "Content Writing", "Code Review", "Research", "UX Workshops", "Deployment", "Bug Fixing", "Documentation",
    "Sprint Planning", "Copywriting", "Data Analysis", "Illustration", "Frontend Development", "Backend Development",
    "Support", "Training", "Discovery", "Strategy", "Account Management", "Internal Meetings" };

// `pairs` project and task pairs, eight tasks to a project, with clients shared by several projects.
inline Catalog catalogOf(int pairs)
{
    Catalog catalog;
    for (int p = 0; p * 8 < pairs; ++p) {
        CatalogProject project;
        project.id = 1000 + p;
        project.name = projectFirst[p % projectFirst.size()] + u' ' + projectSecond[(p / 3) % projectSecond.size()];
        if (p >= projectFirst.size() * projectSecond.size())
            project.name += QStringLiteral(" %1").arg(p / (projectFirst.size() * projectSecond.size()) + 1);
        project.clientId = p % 97;
        project.clientName
            = clientWords[(p * 7) % clientWords.size()] + u' ' + clientKinds[(p / 2) % clientKinds.size()];
        if (p % 3 == 0)
            project.code
                = QStringLiteral("%1-%2").arg(project.clientName.left(3).toUpper()).arg(p, 3, 10, QLatin1Char('0'));
        for (int t = 0; t < 8 && p * 8 + t < pairs; ++t)
            project.tasks.append(
                CatalogTask { p * 100 + t, taskNames[(p * 5 + t * 3) % taskNames.size()], t % 3 != 0 });
        catalog.projects.append(project);
    }
    return catalog;
}

// Entries, starts, typos, notes and trailing days, two to eight words each.
inline const QStringList sentences {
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

inline ParseContext contextOf(int pairs)
{
    ParseContext context;
    context.today = QStringLiteral("2024-03-13");
    context.catalog = catalogOf(pairs);
    // Recent use spread over a tenth of the pairs.
    for (int p = 0; p * 8 < pairs; p += 10)
        context.usage.insert(QStringLiteral("%1:%2").arg(1000 + p).arg(p * 100 + 1), p % 13);
    return context;
}

// `count` stopped entries of the last 16 days before `today` (the window a refresh keeps), spread over
// the pairs of `catalog` so that a tenth of the pairs carry most of the use.
inline QList<LocalEntry> entriesOf(int count, const Catalog& catalog, const QString& today)
{
    QList<const CatalogProject*> projects;
    for (const CatalogProject& project : catalog.projects) {
        if (!project.tasks.isEmpty())
            projects.append(&project);
    }
    const QDateTime created(QDate(2025, 11, 19), QTime(8, 0), Qt::UTC);
    QList<LocalEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Two entries in three go to the first tenth of the projects.
        const qsizetype span = i % 3 == 2 ? projects.size() : std::max<qsizetype>(1, projects.size() / 10);
        const CatalogProject& project = *projects[(i * 7) % span];
        const CatalogTask& task = project.tasks[i % project.tasks.size()];
        LocalEntry entry;
        entry.key = LocalEntry::serverKey(100000 + i);
        entry.id = 100000 + i;
        entry.spentDate = LocalDate::addDays(today, -(i % 16));
        entry.projectId = project.id;
        entry.projectName = project.name;
        entry.clientId = project.clientId;
        entry.clientName = project.clientName;
        entry.taskId = task.id;
        entry.taskName = task.name;
        entry.notes = QStringLiteral("Worked on item %1").arg(i);
        entry.seconds = 900 + (i % 32) * 300;
        entry.createdAt = created.addSecs(-qint64(i) * 600);
        entries.append(std::move(entry));
    }
    return entries;
}

} // namespace quillmoor::bench
