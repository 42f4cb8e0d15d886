/*
 * Checks the two ways CatalogBuilders makes a catalog of projects and tasks. One builds it from
 * server project assignments, sorted by client and then project name under a given locale. The
 * other builds it from local time entries, ordered by how recently each project and task was used.
 * The helpers derive every id and name from one number, so expectations can be read straight off
 * the inputs.
 */
#include "Net/CatalogBuilders.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

// A fixed English locale keeps collation the same on every machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);

using TaskAssignment = ProjectAssignmentDTO::TaskAssignment;

TaskAssignment taskAssignment(qint64 taskId, bool active = true, bool billable = true)
{
    // The assignment id is taskId+1000 and the name is Task <id>. The parameters come as active
    // then billable, while the aggregate takes billable first.
    return { taskId + 1000, billable, active, { taskId, QStringLiteral("Task %1").arg(taskId) } };
}

ProjectAssignmentDTO assignment(qint64 projectId, const QString& clientName, const QString& projectName,
    QList<TaskAssignment> tasks = {}, bool active = true)
{
    // Project n gets assignment id n+1000, client id n*10 and no project code.
    return { projectId + 1000, active, { projectId, projectName, std::nullopt }, { projectId * 10, clientName },
        std::move(tasks) };
}

QStringList order(const Catalog& catalog)
{
    QStringList out;
    for (const CatalogProject& project : catalog.projects)
        out.append(project.clientName + u'/' + project.name);
    return out;
}

LocalEntry entry(qint64 projectId, qint64 taskId, const QTime& created, const QString& projectName = {})
{
    LocalEntry out;
    out.projectId = projectId;
    out.projectName = projectName.isEmpty() ? QStringLiteral("Project %1").arg(projectId) : projectName;
    out.clientId = projectId * 10;
    out.clientName = QStringLiteral("Client %1").arg(projectId);
    out.taskId = taskId;
    out.taskName = QStringLiteral("Task %1").arg(taskId);
    // Every entry falls on the same fixed day, so only the time decides which one is newest.
    out.createdAt = QDateTime(QDate(2025, 3, 4), created, Qt::UTC);
    return out;
}

} // namespace

TEST(CatalogFromAssignments, SortsByClientThenProjectAsTheLocaleCompares)
{
    const QList<ProjectAssignmentDTO> assignments = {
        assignment(1, "Banana", "Web"),
        assignment(2, "apple", "Web"),
        assignment(3, "Zoe", "Web"),
        assignment(4, "Émile", "Web"),
        assignment(5, "apple", "App"),
        assignment(6, "Phase", "Phase 9"),
        assignment(7, "Phase", "Phase 10"),
    };
    // English collation ignores case and sorts É with E. It compares digits as text, so Phase 10
    // sorts before Phase 9.
    EXPECT_EQ(order(CatalogBuilders::fromAssignments(assignments, english)),
        (QStringList {
            "apple/App", "apple/Web", "Banana/Web", "Émile/Web", "Phase/Phase 10", "Phase/Phase 9", "Zoe/Web" }));
    // Code-point order puts capitals first and accented letters last: the locale matters.
    EXPECT_EQ(order(CatalogBuilders::fromAssignments(assignments, QLocale::c())),
        (QStringList {
            "Banana/Web", "Phase/Phase 10", "Phase/Phase 9", "Zoe/Web", "apple/App", "apple/Web", "Émile/Web" }));
}

TEST(CatalogFromAssignments, KeepsServerOrderForEqualNamesAndDropsInactiveItems)
{
    const QList<ProjectAssignmentDTO> assignments = {
        assignment(1, "Acme", "Web", { taskAssignment(11) }),
        assignment(2, "Acme", "Hidden", { taskAssignment(12) }, false),
        assignment(3, "Acme", "Web",
            { taskAssignment(13, true, false), taskAssignment(14, false), taskAssignment(15, true, true) }),
        assignment(4, "Acme", "Quiet", { taskAssignment(16, false) }),
        assignment(1, "Acme", "Web", {}), // a repeated project is kept, not merged
    };
    // Inactive project 2 is dropped. Project 4 stays with no tasks, and Quiet sorts before Web.
    // The three Acme/Web projects, including the repeated id 1, keep server order.
    const Catalog catalog = CatalogBuilders::fromAssignments(assignments, english);
    ASSERT_EQ(catalog.projects.size(), 4);
    EXPECT_EQ(catalog.projects[0].id, 4);
    EXPECT_TRUE(catalog.projects[0].tasks.isEmpty()) << "a project whose tasks are all inactive stays";
    EXPECT_EQ(catalog.projects[1].id, 1);
    EXPECT_EQ(catalog.projects[2].id, 3);
    EXPECT_EQ(catalog.projects[3].id, 1);
    // Inactive task 14 is dropped, and each task carries its billable flag, false for 13.
    EXPECT_EQ(catalog.projects[2].tasks,
        (QList<CatalogTask> { { 13, QStringLiteral("Task 13"), false }, { 15, QStringLiteral("Task 15"), true } }));
    EXPECT_EQ(
        catalog.projects[1], (CatalogProject { 1, "Web", std::nullopt, 10, "Acme", { { 11, "Task 11", true } } }));

    EXPECT_EQ(CatalogBuilders::fromAssignments({}, english), Catalog::empty);
    // A list whose only project is inactive also yields the empty catalog.
    EXPECT_EQ(CatalogBuilders::fromAssignments({ assignments[1] }, english), Catalog::empty);
}

TEST(CatalogFromAssignments, CarriesTheProjectCode)
{
    ProjectAssignmentDTO withCode = assignment(1, "Acme", "Web");
    withCode.project.code = QStringLiteral("WEB");
    EXPECT_EQ(CatalogBuilders::fromAssignments({ withCode }, english).projects[0].code, QStringLiteral("WEB"));
}

TEST(CatalogFromEntries, FollowsTheNewestEntryOfEachProjectAndTask)
{
    // Project 1's newest entry at 12:00 puts it ahead of project 2 at 11:00, and its tasks are
    // listed newest first, 6 then 5.
    const Catalog catalog = CatalogBuilders::fromEntries(
        { entry(1, 5, QTime(10, 0)), entry(2, 7, QTime(11, 0)), entry(1, 6, QTime(12, 0)) });
    ASSERT_EQ(catalog.projects.size(), 2);
    EXPECT_EQ(catalog.projects[0],
        (CatalogProject {
            1, "Project 1", std::nullopt, 10, "Client 1", { { 6, "Task 6", true }, { 5, "Task 5", true } } }));
    EXPECT_EQ(catalog.projects[1],
        (CatalogProject { 2, "Project 2", std::nullopt, 20, "Client 2", { { 7, "Task 7", true } } }));
    EXPECT_EQ(CatalogBuilders::fromEntries({}), Catalog::empty);
}

TEST(CatalogFromEntries, NamesComeFromTheNewestEntryAndTiesKeepInputOrder)
{
    // The name comes from the 12:00 entry, not from the 10:00 one.
    const Catalog renamed = CatalogBuilders::fromEntries(
        { entry(1, 5, QTime(12, 0), "New name"), entry(1, 5, QTime(10, 0), "Old name") });
    ASSERT_EQ(renamed.projects.size(), 1);
    EXPECT_EQ(renamed.projects[0].name, u"New name");

    // All three entries are at 9:00, so ties keep input order. Project 2 comes first, project 1
    // takes its name from its first entry, "First", and its tasks stay 5 then 6.
    const Catalog tied = CatalogBuilders::fromEntries(
        { entry(2, 8, QTime(9, 0)), entry(1, 5, QTime(9, 0), "First"), entry(1, 6, QTime(9, 0), "Second") });
    ASSERT_EQ(tied.projects.size(), 2);
    EXPECT_EQ(tied.projects[0].id, 2);
    EXPECT_EQ(tied.projects[1].name, u"First");
    EXPECT_EQ(tied.projects[1].tasks, (QList<CatalogTask> { { 5, "Task 5", true }, { 6, "Task 6", true } }));
}
