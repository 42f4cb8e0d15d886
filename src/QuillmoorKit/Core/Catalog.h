#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

struct CatalogTask {
    qint64 id = 0;
    QString name;
    bool billable = false;

    bool operator==(const CatalogTask&) const = default;
};

struct CatalogProject {
    qint64 id = 0;
    QString name;
    std::optional<QString> code; // short code, matched exactly by quick add
    qint64 clientId = 0;
    QString clientName;
    QList<CatalogTask> tasks;

    bool operator==(const CatalogProject&) const = default;
};

// The projects and tasks the user may log time to, in the builder's order.
struct Catalog {
    QList<CatalogProject> projects;

    static const Catalog empty;

    bool operator==(const Catalog&) const = default;
};

inline const Catalog Catalog::empty {};

} // namespace quillmoor
