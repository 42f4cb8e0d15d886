#pragma once

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace quillmoor::test {

// The menu's item titles in order, "---" for a separator, so a test compares a whole menu at once.
inline QStringList menuTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return titles;
}

} // namespace quillmoor::test
