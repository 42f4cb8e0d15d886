#pragma once

#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Core/Op.h"

#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

namespace quillmoor::test::GalleryAccounts {

// The day the gallery's clock stands on, and the one before.
QString today();
QString yesterday();

// An ordinary account: three clients with short names, "Design" a task of all three projects and
// "de" the start of two tasks of "Website redesign".
Catalog ordinaryCatalog();
// Two entries of today and one of yesterday on the ordinary catalog, made before `now`.
QList<LocalEntry> ordinaryEntries(const QDateTime& now);
// A timer of an hour, two minutes and three seconds on the ordinary catalog.
LocalEntry ordinaryTimer(const QDateTime& now);

// An account that pushes the views to their edges, as a live one does: client, project and task
// names of about 100 letters, in right-to-left scripts and with emoji, a task ("Development") of
// three projects, a project ("Internal Knowledge Base Migration …") that "inter" finds alone, with a
// long task name.
Catalog stressCatalog();
// 34 stopped entries of today on the stress catalog, newest first; the oldest was refused by the
// service and carries its reason.
QList<LocalEntry> stressEntries(const QDateTime& now);
// A timer that has run for 102 hours on the stress catalog.
LocalEntry stressTimer(const QDateTime& now);

// `count` changes waiting to be sent: deletes of entries the service has.
QList<Op> waiting(const QDateTime& now, int count);

// Screens the popover opens on, as the area left beside a top panel of 28, with the tray icon at
// their top right.
struct Screen {
    QRect available;
    QRect trayIcon;
};
Screen smallScreen(); // 1024 × 600
Screen largeScreen(); // 1920 × 1080

} // namespace quillmoor::test::GalleryAccounts
