#pragma once

#include "Core/Catalog.h"

#include <QString>

#include <optional>

// The catalogs the quick-add tests read sentences against.
namespace quillmoor::test {

inline CatalogProject project(qint64 id, const char16_t* name, std::optional<QString> code, const char16_t* client,
    std::initializer_list<std::pair<qint64, const char16_t*>> tasks)
{
    CatalogProject made;
    made.id = id;
    made.name = QString::fromUtf16(name);
    made.code = std::move(code);
    made.clientId = id * 100;
    made.clientName = QString::fromUtf16(client);
    for (const auto& [taskId, taskName] : tasks)
        made.tasks.append(CatalogTask { taskId, QString::fromUtf16(taskName), true });
    return made;
}

// One project with two tasks; today is a Wednesday.
inline Catalog acmeCatalog()
{
    return Catalog { { project(
        11, u"Acme", std::nullopt, u"Acme Corp", { { 1, u"Logo design" }, { 2, u"Meetings" } }) } };
}

// Two projects of one client sharing a task name, and a third of another client.
inline Catalog rankingCatalog()
{
    return Catalog { {
        project(11, u"Acme", QStringLiteral("ACM"), u"Acme Corp", { { 1, u"Logo design" }, { 2, u"Meetings" } }),
        project(12, u"Acme Labs", std::nullopt, u"Acme Corp", { { 3, u"Research" }, { 4, u"Meetings" } }),
        project(13, u"Website", std::nullopt, u"Globex", { { 5, u"Design" }, { 6, u"Development" } }),
    } };
}

inline const QString wednesday = QStringLiteral("2024-03-13");

} // namespace quillmoor::test
