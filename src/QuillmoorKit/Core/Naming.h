#pragma once

#include <QString>

namespace quillmoor::Naming {

// The task name as it reads inside a sentence: "Design review" becomes "design review",
// while "UX audit" or "iOS release" stay. German keeps every name as it is.
QString softTask(const QString& name);

// "Acme, design review"; just the task name (not softened) when there is no client.
QString detail(const QString& clientName, const QString& taskName);

// Orders two names as the interface language does (negative, zero or positive, like strcmp): the
// collation of AppLanguage::code()'s locale, never the process's, so that LANG cannot change the order
// of names that rank alike.
int compare(const QString& a, const QString& b);

} // namespace quillmoor::Naming
