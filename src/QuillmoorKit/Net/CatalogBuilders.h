#pragma once

#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Net/ProjectAssignmentDTO.h"

#include <QList>
#include <QLocale>

// The two ways the catalog is rebuilt on every refresh. Pure: no I/O, no clock, no failure.
namespace quillmoor::CatalogBuilders {

// The active assignments with their active tasks (server order), sorted stably by client name and
// then project name as `locale` compares text: case and accents count, digits one at a time.
Catalog fromAssignments(const QList<ProjectAssignmentDTO>& assignments, const QLocale& locale);

// Every project and task the entries use, in the order of their newest entry; names come from the
// newest entry that introduced them. Used when the service has no assignment list for the user.
Catalog fromEntries(const QList<LocalEntry>& entries);

} // namespace quillmoor::CatalogBuilders
