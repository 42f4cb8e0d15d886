/*
 * Fixed catalogs, entries, queued changes and screen geometry for the gallery, built only from
 * constants and the `now` the caller passes, so the same clock gives the same data. Entries are
 * made through the local helper `named`, which copies display names from the catalog project and
 * task it is given. The entry functions pick projects and tasks by position in this file's
 * catalogs, so reordering a catalog changes which project each entry uses.
 */
#include "gallery/GalleryAccounts.h"

#include "App/ModelFixtures.h"

namespace quillmoor::test::GalleryAccounts {

namespace {

// Builds the entry through the fixture `entry` from ids alone, then copies the project, client and
// task names from the catalog records, so each entry carries the same names the catalog holds.
LocalEntry named(const QString& key, qint64 id, const QString& day, const CatalogProject& project,
    const CatalogTask& task, const QDateTime& createdAt, qint64 seconds,
    std::optional<QDateTime> runningSince = std::nullopt)
{
    LocalEntry e = entry(key, id, day, project.id, task.id, createdAt, seconds, runningSince);
    e.projectName = project.name;
    e.clientId = project.clientId;
    e.clientName = project.clientName;
    e.taskName = task.name;
    return e;
}

} // namespace

QString today()
{
    // A fixed day that does not depend on `now`: entries take their day from here and only their
    // creation time from the clock.
    return QStringLiteral("2025-11-19");
}

QString yesterday()
{
    return QStringLiteral("2025-11-18");
}

Catalog ordinaryCatalog()
{
    // Each project is {id, name, code, client id, client name, tasks}. The ordinary projects have
    // no code.
    Catalog c;
    c.projects = {
        CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 1, QStringLiteral("Acme"),
            { CatalogTask { 100, QStringLiteral("Design"), true },
                CatalogTask { 101, QStringLiteral("Review"), true } } },
        CatalogProject { 20, QStringLiteral("Website redesign"), std::nullopt, 2, QStringLiteral("Globex"),
            { CatalogTask { 200, QStringLiteral("Design"), true }, CatalogTask { 201, QStringLiteral("Build"), true },
                CatalogTask { 202, QStringLiteral("Deployment"), true } } },
        CatalogProject { 30, QStringLiteral("Brochure"), std::nullopt, 3, QStringLiteral("Initech"),
            { CatalogTask { 300, QStringLiteral("Design"), true } } },
    };
    return c;
}

QList<LocalEntry> ordinaryEntries(const QDateTime& now)
{
    const Catalog c = ordinaryCatalog();
    const CatalogProject& logo = c.projects[0];
    const CatalogProject& website = c.projects[1];
    const CatalogProject& brochure = c.projects[2];
    // Entry a is on today, made 2 hours before now, with 5400 s (1.5 h). Entry b is on today, made
    // 2.5 hours before, with 1800 s. Entry c is on yesterday, made 25 hours before, with 3600 s.
    return {
        named(QStringLiteral("a"), 1, today(), logo, logo.tasks[0], now.addSecs(-7200), 5400),
        named(QStringLiteral("b"), 2, today(), brochure, brochure.tasks[0], now.addSecs(-9000), 1800),
        named(QStringLiteral("c"), 3, yesterday(), website, website.tasks[0], now.addSecs(-90000), 3600),
    };
}

LocalEntry ordinaryTimer(const QDateTime& now)
{
    // Taken by value because the catalog it comes from is a temporary.
    const CatalogProject website = ordinaryCatalog().projects[1];
    // Creation and start both lie 3723 s before now, which is 1 h 2 min 3 s. With 0 stored
    // seconds, all of its time comes from the current run.
    return named(
        QStringLiteral("run"), 7, today(), website, website.tasks[1], now.addSecs(-3723), 0, now.addSecs(-3723));
}

Catalog stressCatalog()
{
    // Names as long as a live account's: about 100 letters, right-to-left scripts and emoji.
    const QString northwind = QStringLiteral(
        "Northwind Traders Worldwide Holding Europe and Overseas Subsidiaries for Wholesale and Retail Trade");
    const QString gulf = QStringLiteral(
        "شركة الشرق الأوسط للتجارة والتوزيع والخدمات اللوجستية المتكاملة في منطقة الخليج العربي والمشرق");
    const QString fabrikam = QStringLiteral(
        "Fabrikam Residences 🏠 Property Management, Facility Services and Tenant Relations for All Regions");
    Catalog c;
    c.projects = {
        CatalogProject { 40,
            QStringLiteral(
                "Customer Onboarding Portal Redesign for the Northern European Markets and Enterprise Subscribers 🚀"),
            std::nullopt, 4, northwind,
            { CatalogTask { 400, QStringLiteral("Development"), true },
                CatalogTask { 401, QStringLiteral("Accessibility review"), true } } },
        CatalogProject { 50,
            QStringLiteral(
                "Internal Knowledge Base Migration of Every Department's Wiki, Handbooks and Archived Project Files"),
            std::nullopt, 5, gulf,
            { CatalogTask { 500, QStringLiteral("Development"), true },
                CatalogTask { 501,
                    QStringLiteral(
                        "Stakeholder workshops, accessibility reviews and documentation of every decision taken 📝"),
                    true } } },
        CatalogProject { 60,
            QStringLiteral(
                "מערכת ניהול הידע הפנימית של החברה כולל העברת נתונים והדרכת משתמשים בכל הסניפים בארץ ובעולם"),
            std::nullopt, 6, fabrikam,
            { CatalogTask { 600, QStringLiteral("Development"), true },
                CatalogTask { 601, QStringLiteral("Data modelling"), true } } },
    };
    return c;
}

QList<LocalEntry> stressEntries(const QDateTime& now)
{
    const Catalog c = stressCatalog();
    QList<LocalEntry> entries;
    // Projects cycle with i % 3, and the task alternates every three entries through (i / 3) % 2.
    // Each entry was made 10 minutes before the previous one, so i = 0 is the newest. Durations
    // run from 900 to 1260 s with i % 7.
    for (int i = 0; i < 34; ++i) {
        const CatalogProject& project = c.projects[i % 3];
        const CatalogTask& task = project.tasks[(i / 3) % 2];
        entries.append(named(QStringLiteral("s%1").arg(i), 2000 + i, today(), project, task,
            now.addSecs(-600 * (i + 1)), 900 + 60 * (i % 7)));
    }
    // The last entry, i = 33, is the oldest.
    entries.last().error = QStringLiteral("Hours can't be more than 24 in a day.");
    return entries;
}

LocalEntry stressTimer(const QDateTime& now)
{
    const CatalogProject reporting = stressCatalog().projects[2];
    // 102 hours before now, on a fixed day four days before today().
    const QDateTime start = now.addSecs(-102 * 3600);
    return named(
        QStringLiteral("marathon"), 2100, QStringLiteral("2025-11-15"), reporting, reporting.tasks[0], start, 0, start);
}

QList<Op> waiting(const QDateTime& now, int count)
{
    QList<Op> queue;
    // The ids start at 100, and each op is a delete dated at `now`.
    for (int i = 0; i < count; ++i)
        queue.append(Op::make(100 + i, OpAction::remove(), now));
    return queue;
}

Screen smallScreen()
{
    // The available area begins below the 28-pixel panel: 28 + 572 = 600. The 24-pixel icon spans
    // x from 990 to 1014, 10 pixels from the right edge.
    return { QRect(0, 28, 1024, 572), QRect(990, 2, 24, 24) };
}

Screen largeScreen()
{
    // 28 + 1052 = 1080 in height. The icon spans x from 1880 to 1904.
    return { QRect(0, 28, 1920, 1052), QRect(1880, 2, 24, 24) };
}

} // namespace quillmoor::test::GalleryAccounts
