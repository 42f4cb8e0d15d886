#pragma once

#include <QString>

namespace quillmoor::Naming {

// The task name as it reads inside a sentence: "Design review" becomes "design review",
// while "UX audit" or "iOS release" stay. German keeps every name as it is.
QString softTask(const QString& name);

// "Acme, design review"; just the task name (not softened) when there is no client.
QString detail(const QString& clientName, const QString& taskName);

} // namespace quillmoor::Naming
