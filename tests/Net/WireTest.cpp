/*
 * Tests the JSON wire layer: service responses are decoded into time entry, page, assignment,
 * user, company and client objects, and request bodies are encoded. The helpers start from one
 * full running entry, change or remove one member, serialize it compactly and decode it. A
 * JsonError becomes an empty optional, so table cases can state only whether an input decodes.
 * Written bodies are compared as parsed objects, so key order never matters. Non-finite hours must
 * make toJson throw EncodingError, and an entry written by toJson must read back equal with the
 * same hash.
 */
#include "Net/ClientDTO.h"
#include "Net/CompanyDTO.h"
#include "Net/EncodingError.h"
#include "Net/JSON.h"
#include "Net/NewClientBody.h"
#include "Net/NewTimeEntryBody.h"
#include "Net/ProjectAssignmentsPage.h"
#include "Net/TimeEntriesPage.h"
#include "Net/TimeEntryDTO.h"
#include "Net/TimeEntryPatchBody.h"
#include "Net/UserDTO.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillmoor;

namespace {

// The fixture's timer start, 09:00 UTC on the entry's spent date; the expected running-since
// values are written as offsets from it.
const QDateTime nine = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);

QJsonObject parse(const char* json)
{
    // On malformed text fromJson gives a null document whose object() is empty, so a broken
    // fixture shows up as failed expectations rather than a crash.
    return QJsonDocument::fromJson(json).object();
}

// A written body as an object, so comparisons ignore the order of its keys.
QJsonObject written(const QByteArray& body)
{
    // A body that is not a JSON object reads as an empty object here, so it can never compare
    // equal to a non-empty expected body.
    return QJsonDocument::fromJson(body).object();
}

QByteArray bytes(const QJsonObject& object)
{
    // Compact output keeps the bytes handed to the decoder free of layout whitespace.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A running entry as the service writes it, with members the app does not read.
QJsonObject entryJson()
{
    // created_at carries milliseconds, so every test built on this fixture also exercises
    // fractional seconds.
    return parse(R"({
        "id": 77, "spent_date": "2025-03-04", "user": {"id": 1, "name": "Ada Lovelace"},
        "client": {"id": 101, "name": "Acme", "currency": "EUR"},
        "project": {"id": 401, "name": "Website relaunch", "code": "WEB"},
        "task": {"id": 301, "name": "Design"},
        "hours": 1.5, "hours_without_timer": 1.25, "rounded_hours": 1.5, "notes": "Wireframes",
        "is_locked": false, "is_running": true, "is_billed": false,
        "timer_started_at": "2025-03-04T09:00:00Z", "created_at": "2025-03-04T07:45:00.250Z",
        "updated_at": "2025-03-04T09:00:00Z"})");
}

std::optional<TimeEntryDTO> decodeEntry(const QJsonObject& object)
{
    try {
        // Only JsonError is turned into an empty optional; any other exception escapes and fails
        // the test.
        return JSON::decode<TimeEntryDTO>(bytes(object));
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

// The entry fixture with one member set to `value`, or removed when `value` is undefined.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    // Undefined marks removal because a default QJsonValue is null, which is a different case: a
    // member that is present with the value null.
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// True only when EncodingError is thrown; a normal return gives false, and any other exception
// propagates.
bool encodingRefused(const std::function<void()>& encode)
{
    try {
        encode();
    } catch (const EncodingError&) {
        return true;
    }
    return false;
}

} // namespace

TEST(WireDecoding, TimeEntryReadsEveryFieldAndIgnoresUnknownMembers)
{
    const TimeEntryDTO entry = *decodeEntry(entryJson());
    EXPECT_EQ(entry.id, 77);
    EXPECT_EQ(entry.spentDate, u"2025-03-04");
    // A reference compares by id and name only, so the fixture's currency member plays no part.
    EXPECT_EQ(entry.client, (NamedRef { 101, QStringLiteral("Acme") }));
    EXPECT_EQ(entry.project, (NamedRef { 401, QStringLiteral("Website relaunch") }));
    EXPECT_EQ(entry.task, (NamedRef { 301, QStringLiteral("Design") }));
    EXPECT_EQ(entry.hours, 1.5);
    // hours and hours_without_timer are read into separate fields; the fixture gives them
    // different values (1.5 and 1.25) so a swap would show.
    EXPECT_EQ(entry.hoursWithoutTimer, 1.25);
    EXPECT_EQ(entry.notes, QStringLiteral("Wireframes"));
    EXPECT_FALSE(entry.isLocked);
    EXPECT_TRUE(entry.isRunning);
    EXPECT_EQ(entry.timerStartedAt, nine);
    // The .250 fraction of created_at survives as 250 milliseconds.
    EXPECT_EQ(entry.createdAt, QDateTime(QDate(2025, 3, 4), QTime(7, 45, 0, 250), Qt::UTC));
}

TEST(WireDecoding, OneBadFieldFailsTheEntryAndMissingOrNullOptionalsAreAbsent)
{
    // Undefined stands for a member removed from the fixture; a default QJsonValue stands for an
    // explicit null.
    const QJsonValue removed(QJsonValue::Undefined);
    struct Case {
        const char* key;
        QJsonValue value;
        bool decodes;
    };
    // Each row changes one member of an otherwise valid entry. Optionals may be missing or null.
    // An id must be an integral number, so 77.5 and "77" fail. Booleans take only JSON booleans,
    // so 0 and "false" fail. A reference needs its name. Timestamps need a full date-time with a
    // T, which may carry a fraction or an offset, but a bare date, a space or a plain number
    // fails.
    const Case cases[] = {
        { "notes", removed, true },
        { "notes", QJsonValue(), true },
        { "hours_without_timer", QJsonValue(), true },
        { "timer_started_at", removed, true },
        { "created_at", QJsonValue(), true },
        { "hours", 2, true }, // any JSON number is a floating-point field
        { "id", 77.5, false },
        { "id", "77", false },
        { "id", removed, false },
        { "spent_date", QJsonValue(), false },
        { "hours", "1.5", false },
        { "hours", removed, false },
        { "notes", 5, false },
        { "is_locked", 0, false },
        { "is_locked", "false", false },
        { "is_running", QJsonValue(), false },
        { "client", removed, false },
        { "client", QJsonObject { { "id", 101 } }, false },
        { "task", QJsonArray(), false },
        { "timer_started_at", "2025-03-04T09:00:00.5Z", true },
        { "timer_started_at", "2025-03-04T10:00:00+01:00", true },
        { "timer_started_at", "2025-03-04", false },
        { "timer_started_at", "31/01/2025", false },
        { "timer_started_at", "2025-03-04 09:00:00Z", false },
        { "timer_started_at", 1741078800, false },
        { "created_at", "2025-03-04", false },
    };
    for (const Case& c : cases) {
        const auto entry = decodeEntry(with(entryJson(), QString::fromLatin1(c.key), c.value));
        // The value is wrapped in an array for the message because QJsonDocument can only
        // serialize an array or an object, not a bare scalar.
        EXPECT_EQ(entry.has_value(), c.decodes)
            << c.key << " = " << QJsonDocument(QJsonArray { c.value }).toJson().toStdString();
    }

    // Missing and null notes both decode to nullopt, but an empty string stays a present, empty
    // QString, so the optional keeps no notes apart from empty notes.
    EXPECT_EQ(decodeEntry(with(entryJson(), "notes", removed))->notes, std::nullopt);
    EXPECT_EQ(decodeEntry(with(entryJson(), "notes", QJsonValue()))->notes, std::nullopt);
    EXPECT_EQ(decodeEntry(with(entryJson(), "notes", ""))->notes, QString(""));
}

TEST(WireDecoding, KeysMayBeSnakeCaseOrTheFieldNameButNothingElse)
{
    QJsonObject object = entryJson();
    // Each field accepts its snake_case key or the field's own camelCase name.
    object.remove("spent_date");
    object.insert("spentDate", "2025-03-05");
    object.remove("is_locked");
    object.insert("isLocked", true);
    const auto entry = decodeEntry(object);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->spentDate, u"2025-03-05");
    EXPECT_TRUE(entry->isLocked);

    object.remove("isLocked");
    object.insert("islocked", true);
    // With is_locked now under a key that matches neither form, the required boolean is missing,
    // so the whole entry fails.
    EXPECT_FALSE(decodeEntry(object)) << "a key that converts to no field fills nothing";
}

TEST(WireDecoding, RunningSinceIsTheTimerStartMovedBackByTheRoundedEarlierHours)
{
    struct Case {
        bool running;
        QJsonValue startedAt;
        QJsonValue hoursWithoutTimer;
        std::optional<QDateTime> expected;
    };
    const QJsonValue missing(QJsonValue::Undefined);
    // runningSince subtracts hours_without_timer, converted to seconds and rounded to the nearest
    // second, from the timer start. For example 1.25 h × 3600 = 4500 s moves 09:00 back to 07:45.
    // Missing or null hours count as zero. The start's own milliseconds are kept: 1.0 h from
    // 09:00:00.250 gives 08:00:00.250. An entry that is not running, or one without a timer start,
    // has no running-since.
    const Case cases[] = {
        { true, "2025-03-04T09:00:00Z", 1.25, nine.addSecs(-4500) },
        { true, "2025-03-04T09:00:00Z", missing, nine },
        { true, "2025-03-04T09:00:00Z", QJsonValue(), nine },
        { true, "2025-03-04T09:00:00Z", 0.0002, nine.addSecs(-1) }, // 0.72 s rounds to 1 s
        { true, "2025-03-04T09:00:00Z", 0.0001, nine }, // 0.36 s rounds to 0 s
        { true, "2025-03-04T09:00:00Z", 0.5 / 3600, nine.addSecs(-1) }, // a half rounds away from zero
        { true, "2025-03-04T09:00:00.250Z", 1.0, nine.addSecs(-3600).addMSecs(250) },
        { true, missing, 1.25, std::nullopt },
        { false, "2025-03-04T09:00:00Z", 1.25, std::nullopt },
    };
    for (const Case& c : cases) {
        QJsonObject object = with(entryJson(), "timer_started_at", c.startedAt);
        object = with(object, "hours_without_timer", c.hoursWithoutTimer);
        // is_running is set last, so each row decides it even though the fixture says true.
        object.insert("is_running", c.running);
        const auto entry = decodeEntry(object);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->runningSince(), c.expected) << c.hoursWithoutTimer.toDouble();
    }
}

TEST(WireDecoding, AnAbsurdEarlierHoursValueStillGivesAValidStart)
{
    // The seconds overflow a 64-bit count in every case: 4e15 h × 3600 is 1.44e19 s, already past
    // the qint64 limit of about 9.22e18.
    for (const double hours : { 1e300, -1e300, 4e15 }) {
        const auto entry = decodeEntry(with(entryJson(), "hours_without_timer", hours));
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->runningSince());
        EXPECT_TRUE(entry->runningSince()->isValid()) << hours;
        // Positive hours must move the start earlier and negative hours later, so the comparison
        // tracks the sign of the input.
        EXPECT_EQ(*entry->runningSince() < nine, hours > 0) << hours;
    }
}

TEST(WireDecoding, PagesEndWithoutANextPageAndFailAsAWhole)
{
    // per_page is an extra member; with next_page absent the page reports no next page.
    QJsonObject page { { "time_entries", QJsonArray { entryJson(), entryJson() } }, { "per_page", 2000 } };
    EXPECT_EQ(JSON::decode<TimeEntriesPage>(bytes(page)).nextPage, std::nullopt);
    // An explicit null next_page also means the last page.
    page.insert("next_page", QJsonValue());
    EXPECT_EQ(JSON::decode<TimeEntriesPage>(bytes(page)).nextPage, std::nullopt);
    page.insert("next_page", 2);
    const TimeEntriesPage read = JSON::decode<TimeEntriesPage>(bytes(page));
    EXPECT_EQ(read.nextPage, 2);
    EXPECT_EQ(read.timeEntries.size(), 2);

    // The second entry's created_at is a bare date, and one bad entry fails the whole page rather
    // than being skipped.
    page.insert("time_entries", QJsonArray { entryJson(), with(entryJson(), "created_at", "2025-03-04") });
    EXPECT_THROW(JSON::decode<TimeEntriesPage>(bytes(page)), JsonError);
    // An empty entry list decodes, but a missing one is an error.
    page.insert("time_entries", QJsonArray());
    EXPECT_TRUE(JSON::decode<TimeEntriesPage>(bytes(page)).timeEntries.isEmpty());
    page.remove("time_entries");
    EXPECT_THROW(JSON::decode<TimeEntriesPage>(bytes(page)), JsonError);
    // An empty body, an array, null and an HTML page all fail, because the top level must be a
    // JSON object.
    for (const char* notAnObject : { "", "[]", "null", "<html></html>" })
        EXPECT_THROW(JSON::decode<TimeEntriesPage>(QByteArray(notAnObject)), JsonError) << notAnObject;
}

TEST(WireDecoding, ProjectAssignmentsNeedTheirTaskListButMayHaveNoTasks)
{
    // The project's code is null, which decodes to an empty third member of ProjectRef.
    const QJsonObject assignment = parse(R"({
        "id": 201, "is_active": true, "is_project_manager": false,
        "project": {"id": 401, "name": "Website relaunch", "code": null},
        "client": {"id": 101, "name": "Acme"},
        "task_assignments": [
            {"id": 501, "billable": true, "is_active": true, "task": {"id": 301, "name": "Design"}},
            {"id": 502, "billable": false, "is_active": false, "task": {"id": 302, "name": "Meetings"}}]})");
    const auto page = JSON::decode<ProjectAssignmentsPage>(
        bytes({ { "project_assignments", QJsonArray { assignment } }, { "next_page", 3 } }));
    ASSERT_EQ(page.projectAssignments.size(), 1);
    const ProjectAssignmentDTO& read = page.projectAssignments[0];
    EXPECT_EQ(
        read.project, (ProjectAssignmentDTO::ProjectRef { 401, QStringLiteral("Website relaunch"), std::nullopt }));
    EXPECT_EQ(read.client, (NamedRef { 101, QStringLiteral("Acme") }));
    ASSERT_EQ(read.taskAssignments.size(), 2);
    // A task assignment holds its id, billable and is_active flags, then the task reference, in
    // that order.
    EXPECT_EQ(read.taskAssignments[1],
        (ProjectAssignmentDTO::TaskAssignment { 502, false, false, NamedRef { 302, QStringLiteral("Meetings") } }));
    EXPECT_EQ(page.nextPage, 3);

    QJsonObject noTasks = assignment;
    noTasks.insert("task_assignments", QJsonArray());
    // An empty task list is accepted and yields no task assignments.
    EXPECT_TRUE(JSON::decode<ProjectAssignmentsPage>(bytes({ { "project_assignments", QJsonArray { noTasks } } }))
                    .projectAssignments[0]
                    .taskAssignments.isEmpty());
    // A missing task list fails the whole page, even though the first assignment in it is valid.
    noTasks.remove("task_assignments");
    EXPECT_THROW(
        JSON::decode<ProjectAssignmentsPage>(bytes({ { "project_assignments", QJsonArray { assignment, noTasks } } })),
        JsonError);
    // billable given as the text "yes" is rejected like any non-boolean.
    QJsonObject billableAsText = assignment;
    billableAsText.insert("task_assignments",
        QJsonArray { QJsonObject { { "id", 1 }, { "billable", "yes" }, { "is_active", true },
            { "task", QJsonObject { { "id", 2 }, { "name", "x" } } } } });
    EXPECT_THROW(
        JSON::decode<ProjectAssignmentsPage>(bytes({ { "project_assignments", QJsonArray { billableAsText } } })),
        JsonError);
}

TEST(WireDecoding, UserCompanyAndClient)
{
    const auto user = JSON::decode<UserDTO>(
        R"({"id":1,"first_name":"Ada","last_name":"Lovelace","email":"ada@example.com","timezone":null,"is_active":true})");
    EXPECT_EQ(user, (UserDTO { 1, "Ada", "Lovelace", "ada@example.com", std::nullopt }));
    // Dropping email and the members after it fails the user.
    EXPECT_THROW(JSON::decode<UserDTO>(R"({"id":1,"first_name":"Ada","last_name":"Lovelace"})"), JsonError);

    // A company with only a name leaves both optional members empty.
    EXPECT_EQ(JSON::decode<CompanyDTO>(R"({"name":"Analytical Engines"})"),
        (CompanyDTO { "Analytical Engines", std::nullopt, std::nullopt }));
    EXPECT_EQ(JSON::decode<CompanyDTO>(R"({"name":"A","week_start_day":"Sunday","wants_timestamp_timers":true})"),
        (CompanyDTO { "A", QStringLiteral("Sunday"), true }));
    // wants_timestamp_timers must be a JSON boolean; the number 1 fails.
    EXPECT_THROW(JSON::decode<CompanyDTO>(R"({"name":"A","wants_timestamp_timers":1})"), JsonError);

    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so the match with the
    // 64-bit literal shows the id is read as an exact integer.
    EXPECT_EQ(JSON::decode<ClientDTO>(R"({"id":9007199254740993,"name":"Initech","is_active":true})"),
        (ClientDTO { 9007199254740993LL, "Initech" }));
}

TEST(WireEncoding, BodiesLeaveAbsentFieldsOut)
{
    // Empty optionals are left out of the body, not written as null.
    const NewTimeEntryBody running { 401, 301, QStringLiteral("2025-03-04"), std::nullopt, std::nullopt };
    EXPECT_EQ(written(running.toJson()), parse(R"({"project_id":401,"task_id":301,"spent_date":"2025-03-04"})"));
    // 5400 s / 3600 = 1.5, written as the number 1.5.
    const NewTimeEntryBody stopped { 401, 301, QStringLiteral("2025-03-04"), QStringLiteral("logo"), 5400.0 / 3600 };
    EXPECT_EQ(written(stopped.toJson()),
        parse(R"({"project_id":401,"task_id":301,"spent_date":"2025-03-04","notes":"logo","hours":1.5})"));

    TimeEntryPatchBody patch;
    // A default patch has every member absent and writes an empty object.
    EXPECT_EQ(patch.toJson(), "{}");
    // A set but null QString is still written, as an empty string.
    patch.notes = QString();
    EXPECT_EQ(patch.toJson(), R"({"notes":""})");
    // The aggregate order is project id, task id, date, notes, hours; notes stays absent here.
    patch = { 7, 8, QStringLiteral("2025-03-05"), std::nullopt, 0.25 };
    EXPECT_EQ(written(patch.toJson()), parse(R"({"project_id":7,"task_id":8,"spent_date":"2025-03-05","hours":0.25})"));

    // Raw bytes are compared: non-ASCII letters appear as they are, and inner quotes are escaped.
    EXPECT_EQ(NewClientBody { QStringLiteral("Ünïcode \"quoted\"") }.toJson(),
        QByteArray(R"({"name":"Ünïcode \"quoted\""})"));
}

TEST(WireEncoding, HoursThatAreNotFiniteAreRefusedBeforeSending)
{
    // JSON has no literal for infinity or NaN, so both body types must refuse these values in
    // toJson.
    for (const double hours : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             std::numeric_limits<double>::quiet_NaN() }) {
        EXPECT_TRUE(encodingRefused([&] {
            NewTimeEntryBody { 1, 2, QStringLiteral("2025-03-04"), std::nullopt, hours }.toJson();
        }));
        TimeEntryPatchBody patch;
        patch.hours = hours;
        EXPECT_TRUE(encodingRefused([&] { patch.toJson(); }));
    }
}

TEST(WireEncoding, ATimeEntryReadsBackAsItWasWritten)
{
    const TimeEntryDTO entry = *decodeEntry(entryJson());
    // Decoding the body written by toJson gives back an entry equal to the one decoded from the
    // fixture.
    EXPECT_EQ(JSON::decode<TimeEntryDTO>(entry.toJson()), entry);
    TimeEntryDTO sparse = entry;
    sparse.notes.reset();
    sparse.hoursWithoutTimer.reset();
    sparse.timerStartedAt.reset();
    sparse.createdAt.reset();
    const QByteArray body = sparse.toJson();
    // Reset optionals are left out of the written body, and the body still decodes to the sparse
    // entry.
    for (const char* key : { "notes", "hours_without_timer", "timer_started_at", "created_at" })
        EXPECT_FALSE(written(body).contains(key)) << key;
    EXPECT_EQ(JSON::decode<TimeEntryDTO>(body), sparse);
    // Two separate decodes of the same fixture must hash alike.
    EXPECT_EQ(qHash(entry), qHash(*decodeEntry(entryJson())));
}
