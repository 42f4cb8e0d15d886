/*
 * Builds the project and task catalog from one of two sources: server assignments, filtered to
 * active items and sorted by locale, or stored entries, deduplicated and ordered by how recently
 * each project was used.
 */
#include "Net/CatalogBuilders.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace quillmoor::CatalogBuilders {

Catalog fromAssignments(const QList<ProjectAssignmentDTO>& assignments, const QLocale& locale)
{
    Catalog catalog;
    for (const ProjectAssignmentDTO& assignment : assignments) {
        if (!assignment.isActive)
            continue;
        CatalogProject project { assignment.project.id, assignment.project.name, assignment.project.code,
            assignment.client.id, assignment.client.name, {} };
        for (const auto& taskAssignment : assignment.taskAssignments) {
            if (taskAssignment.isActive)
                project.tasks.append({ taskAssignment.task.id, taskAssignment.task.name, taskAssignment.billable });
        }
        catalog.projects.append(std::move(project));
    }

    // QCollator's defaults are the plain localized comparison: case sensitive, no numeric mode,
    // punctuation counted.
    const QCollator collator(locale);
    // Stable, so projects with equal client and project names keep the server's order.
    std::stable_sort(catalog.projects.begin(), catalog.projects.end(),
        [&collator](const CatalogProject& a, const CatalogProject& b) {
            const int byClient = collator.compare(a.clientName, b.clientName);
            if (byClient != 0)
                return byClient < 0;
            return collator.compare(a.name, b.name) < 0;
        });
    return catalog;
}

Catalog fromEntries(const QList<LocalEntry>& entries)
{
    // Sorting pointers leaves the caller's list untouched; they stay valid because entries is not
    // changed here.
    QList<const LocalEntry*> newestFirst;
    newestFirst.reserve(entries.size());
    for (const LocalEntry& entry : entries)
        newestFirst.append(&entry);
    // Greater-than on createdAt puts the newest first; stable sorting keeps input order among
    // entries created at the same instant.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
        [](const LocalEntry* a, const LocalEntry* b) { return a->createdAt > b->createdAt; });

    Catalog catalog;
    QHash<qint64, qsizetype> indexOfProject;
    for (const LocalEntry* entry : std::as_const(newestFirst)) {
        auto found = indexOfProject.constFind(entry->projectId);
        if (found == indexOfProject.constEnd()) {
            // An index is stored rather than a pointer because appending to catalog.projects may
            // reallocate.
            found = indexOfProject.insert(entry->projectId, catalog.projects.size());
            catalog.projects.append(
                { entry->projectId, entry->projectName, std::nullopt, entry->clientId, entry->clientName, {} });
        }
        QList<CatalogTask>& tasks = catalog.projects[*found].tasks;
        // Tasks match by id only, so the name from the newest entry wins: with entries at 10:00
        // and 11:00 for one task, the 11:00 name is kept.
        const bool known = std::any_of(
            tasks.cbegin(), tasks.cend(), [entry](const CatalogTask& task) { return task.id == entry->taskId; });
        if (!known)
            tasks.append({ entry->taskId, entry->taskName, true });
    }
    return catalog;
}

} // namespace quillmoor::CatalogBuilders
