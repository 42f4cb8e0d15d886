/*
 * Checks the fake time-tracking service that the app's network tests run against, using the
 * LoopbackFixture's request and answer helpers. Each FakeServiceTest starts from the state set in
 * SetUp: a clock frozen at 09:00 UTC on 2025-03-04, one client, and two project assignments with
 * tasks. Tests change that state through service.withState and move the clock with advance.
 * Responses are decoded into the app's own DTOs with JSON::decode, and refusals are classified
 * with APIError::from, so the fake is judged in the terms the app uses. The last two tests build a
 * FakeService directly to check a base path, seeded state and a port clash.
 */
#include "LoopbackFixture.h"

#include "Net/APIError.h"
#include "Net/ClientDTO.h"
#include "Net/CompanyDTO.h"
#include "Net/JSON.h"
#include "Net/NewClientBody.h"
#include "Net/NewTimeEntryBody.h"
#include "Net/ProjectAssignmentsPage.h"
#include "Net/TimeEntriesPage.h"
#include "Net/TimeEntryPatchBody.h"
#include "Net/UserDTO.h"

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

using Kind = APIError::Kind;

// The fake's frozen clock; every timer start and stop below is measured from it.
const QDateTime nine = QDateTime(QDate(2025, 3, 4), QTime(9, 0), Qt::UTC);

// The assignment id is the project id plus 1000, so project 401 gets assignment 1401. Every
// assignment made here belongs to client 101, and its fifth member is true.
FakeAssignment assignment(qint64 projectId, const QString& name, QList<FakeTaskAssignment> tasks)
{
    return { projectId + 1000, { projectId, name }, std::nullopt, { 101, QStringLiteral("Acme") }, true,
        std::move(tasks) };
}

class FakeServiceTest : public LoopbackFixture {
protected:
    void SetUp() override
    {
        // Base setup runs first; the state is then replaced wholesale through withState.
        LoopbackFixture::SetUp();
        service.withState([](FakeState& state) {
            state.fixedNow = nine;
            state.clients = { { 101, QStringLiteral("Acme") } };
            // Project 401 has task 301 active and task 302 with both flags false, which the entry
            // tests treat as inactive. Project 402 has only task 301. The refusal and listing
            // tests depend on these exact ids.
            state.assignments
                = { assignment(401, "Web",
                        { { 501, { 301, "Design" }, true, true }, { 502, { 302, "Admin" }, false, false } }),
                      assignment(402, "App", { { 503, { 301, "Design" }, true, true } }) };
        });
    }

    void advance(std::chrono::seconds by)
    {
        // Moves the frozen clock forward. fixedNow is dereferenced, so it must already be set, as
        // SetUp does.
        service.withState([by](FakeState& state) { state.fixedNow = state.fixedNow->addSecs(by.count()); });
    }

    template <typename Record> Record read(const HTTPResponse& response)
    {
        // A status of 300 or more is reported together with the body, but decoding still goes
        // ahead.
        EXPECT_LT(response.status, 300) << response.data.toStdString();
        return JSON::decode<Record>(response.data);
    }

    // Sends the request and returns only how APIError classifies the answer, for checks on the
    // kind rather than the status code.
    APIError::Kind refusal(HTTPRequest request) { return APIError::from(answer(std::move(request))).kind(); }
};

} // namespace

TEST_F(FakeServiceTest, AnswersUserAndCompanyAsTheAppReadsThem)
{
    EXPECT_EQ(read<UserDTO>(answer(request("GET", "v2/users/me"))),
        (UserDTO { 1, "Ada", "Lovelace", "ada@example.com", QStringLiteral("Europe/Berlin") }));
    // With weekStartDay unset, the company decodes with its second member null.
    service.withState([](FakeState& state) { state.company.weekStartDay.reset(); });
    EXPECT_EQ(read<CompanyDTO>(answer(request("GET", "v2/company"))),
        (CompanyDTO { "Analytical Engines", std::nullopt, false }));
}

TEST_F(FakeServiceTest, ChecksTokenHeadersScopeAndContentTypeLikeTheService)
{
    HTTPRequest expired = request("GET", "v2/users/me", std::nullopt, "expiring");
    // "expiring" is inserted with an expiry equal to the frozen now, so at that instant it already
    // counts as expired and gets 401.
    service.withState([](FakeState& state) { state.accessTokens.insert("expiring", { { "quillmoor:read" }, nine }); });

    HTTPRequest noAccept = request("GET", "v2/users/me");
    noAccept.headers.removeIf([](const auto& header) { return header.first == "Accept"; });
    HTTPRequest typeWithoutBody = request("PATCH", "v2/time_entries/1/stop");
    // A Content-Type with no body is refused as 400, while a body of the wrong type is refused as
    // 415.
    typeWithoutBody.headers.emplaceBack("Content-Type", "application/json");
    HTTPRequest bodyAsText = request("POST", "v2/clients");
    bodyAsText.headers.emplaceBack("Content-Type", "text/plain");
    bodyAsText.body = R"({"name":"Initech"})";

    // In order: no token, an unknown token, an expired token, a missing Accept header, a type
    // without a body, a text body, two writes with the read-only token, and an unknown route.
    const std::pair<HTTPRequest, int> cases[] = {
        { request("GET", "v2/users/me", std::nullopt, nullptr), 401 },
        { request("GET", "v2/users/me", std::nullopt, "stolen"), 401 },
        { expired, 401 },
        { noAccept, 406 },
        { typeWithoutBody, 400 },
        { bodyAsText, 415 },
        { request("POST", "v2/clients", R"({"name":"Initech"})", readOnlyToken), 403 },
        { request("DELETE", "v2/time_entries/1", std::nullopt, readOnlyToken), 403 },
        { request("GET", "v2/nothing/here"), 404 },
    };
    for (const auto& [sent, status] : cases) {
        const HTTPResponse response = answer(sent);
        EXPECT_EQ(response.status, status) << sent.method.toStdString() << ' ' << sent.url.toString().toStdString();
    }
    // A request with no token is answered with a Bearer challenge naming invalid_token.
    EXPECT_EQ(answer(request("GET", "v2/users/me", std::nullopt, nullptr)).header("www-authenticate"),
        QStringLiteral("Bearer error=\"invalid_token\""));
    // The read-only token is refused on restart as well, and APIError reads that refusal as
    // ReadOnly.
    EXPECT_EQ(refusal(request("PATCH", "v2/time_entries/1/restart", std::nullopt, readOnlyToken)), Kind::ReadOnly);
    // The read-only token can still read.
    EXPECT_EQ(answer(request("GET", "v2/users/me", std::nullopt, readOnlyToken)).status, 200);
    // Only the seeded client remains after the refused POST to v2/clients.
    EXPECT_TRUE(service.withState([](FakeState& state) { return state.clients.size() == 1; }))
        << "refused writes change nothing";
}

TEST_F(FakeServiceTest, PagesProjectAssignmentsWithNextPage)
{
    // With five assignments and a page size of two, pages 1 and 2 point to the next page and page
    // 3 has none.
    service.withState([](FakeState& state) {
        for (qint64 id = 403; id <= 405; ++id)
            state.assignments.append(assignment(id, QStringLiteral("P%1").arg(id), {}));
        state.assignmentsPageSize = 2;
    });
    QList<qint64> projects;
    QList<std::optional<qint64>> nextPages;
    std::optional<qint64> page = 1;
    // Follows nextPage from page 1 until it is absent. per_page=2000 is accepted, but the state's
    // page size of 2 decides how many items each page holds.
    while (page) {
        const auto read = this->read<ProjectAssignmentsPage>(
            answer(request("GET", QStringLiteral("v2/users/me/project_assignments?page=%1&per_page=2000").arg(*page))));
        for (const ProjectAssignmentDTO& item : read.projectAssignments)
            projects.append(item.project.id);
        nextPages.append(read.nextPage);
        page = read.nextPage;
    }
    EXPECT_EQ(projects, (QList<qint64> { 401, 402, 403, 404, 405 }));
    EXPECT_EQ(nextPages, (QList<std::optional<qint64>> { 2, 3, std::nullopt }));

    // Page 0, a per_page over 2000, a non-number and a negative page are each answered 400.
    for (const char* query : { "page=0", "per_page=2001", "per_page=x", "page=-1" }) {
        EXPECT_EQ(answer(request("GET", QStringLiteral("v2/users/me/project_assignments?") + query)).status, 400)
            << query;
    }
}

TEST_F(FakeServiceTest, RunsATimeEntryThroughItsLife)
{
    // With the last member unset, the new entry is created running from the frozen now.
    const NewTimeEntryBody running { 401, 301, QStringLiteral("2025-03-04"), QStringLiteral("Logo"), std::nullopt };
    const HTTPResponse created = answer(request("POST", "v2/time_entries", running.toJson()));
    EXPECT_EQ(created.status, 201);
    const TimeEntryDTO started = read<TimeEntryDTO>(created);
    EXPECT_TRUE(started.isRunning);
    EXPECT_EQ(started.runningSince(), nine);
    // Client and task names are filled in from the assignment; the body carries only their ids.
    EXPECT_EQ(started.client, (NamedRef { 101, "Acme" }));
    EXPECT_EQ(started.task, (NamedRef { 301, "Design" }));
    const QString path = QStringLiteral("v2/time_entries/%1").arg(started.id);

    // Stopping 5400 s after 09:00 gives 1.5 hours and clears timerStartedAt.
    advance(5400s);
    const TimeEntryDTO stopped = read<TimeEntryDTO>(answer(request("PATCH", path + "/stop")));
    EXPECT_FALSE(stopped.isRunning);
    EXPECT_EQ(stopped.hours, 1.5);
    EXPECT_EQ(stopped.timerStartedAt, std::nullopt);
    EXPECT_EQ(refusal(request("PATCH", path + "/stop")), Kind::Invalid) << "stopping a stopped entry";

    // Restart at 10:40, after 600 idle seconds, keeps the 1.5 hours as hoursWithoutTimer.
    // runningSince becomes 10:40 minus 1.5 h, which is 09:10, or nine plus the idle time.
    advance(600s);
    const TimeEntryDTO restarted = read<TimeEntryDTO>(answer(request("PATCH", path + "/restart")));
    EXPECT_TRUE(restarted.isRunning);
    EXPECT_EQ(restarted.hoursWithoutTimer, 1.5);
    EXPECT_EQ(restarted.runningSince(), nine.addSecs(600)) << "the virtual start moves by the idle time";
    EXPECT_EQ(refusal(request("PATCH", path + "/restart")), Kind::Invalid);

    TimeEntryPatchBody patch;
    patch.notes = QStringLiteral("Logo, second round");
    // A patch that carries only notes leaves the running timer alone, so runningSince is
    // unchanged.
    const TimeEntryDTO updated = read<TimeEntryDTO>(answer(request("PATCH", path, patch.toJson())));
    EXPECT_EQ(updated.notes, patch.notes);
    EXPECT_EQ(updated.runningSince(), restarted.runningSince());
    // GET returns the same entry that the PATCH answered with.
    EXPECT_EQ(read<TimeEntryDTO>(answer(request("GET", path))), updated);

    // After the delete, both reading and deleting again are classified NotFound.
    EXPECT_EQ(answer(request("DELETE", path)).status, 200);
    EXPECT_EQ(refusal(request("GET", path)), Kind::NotFound);
    EXPECT_EQ(refusal(request("DELETE", path)), Kind::NotFound);
}

TEST_F(FakeServiceTest, StartingATimerStopsTheRunningOne)
{
    const NewTimeEntryBody body { 401, 301, QStringLiteral("2025-03-04"), std::nullopt, std::nullopt };
    const TimeEntryDTO first = read<TimeEntryDTO>(answer(request("POST", "v2/time_entries", body.toJson())));
    // The second start, one hour later, stops the first, which then has 1.0 hours; only the second
    // is listed as running.
    advance(3600s);
    const TimeEntryDTO second = read<TimeEntryDTO>(answer(request("POST", "v2/time_entries", body.toJson())));
    const auto runningNow = read<TimeEntriesPage>(answer(request("GET", "v2/time_entries?is_running=true&user_id=1")));
    ASSERT_EQ(runningNow.timeEntries.size(), 1);
    EXPECT_EQ(runningNow.timeEntries[0].id, second.id);
    const TimeEntryDTO stopped
        = read<TimeEntryDTO>(answer(request("GET", QStringLiteral("v2/time_entries/%1").arg(first.id))));
    EXPECT_EQ(stopped.hours, 1.0);
}

TEST_F(FakeServiceTest, ListsEntriesByUserDayAndTimer)
{
    service.withState([](FakeState& state) {
        state.entriesPageSize = 2;
        // Entries for user 1 fall on five days. Entry 6 gets extra arguments and shares a day with
        // entry 5, yet it is never listed for user_id=1. Entry 5, at index 4, gets a running
        // timer.
        for (const auto& [id, day] : { std::pair { 1, "2025-03-01" }, { 2, "2025-03-05" }, { 3, "2025-03-16" },
                 { 4, "2025-03-17" }, { 5, "2025-03-10" } })
            state.entries.append(stoppedEntry(id, day));
        state.entries.append(stoppedEntry(6, "2025-03-10", 1, 2));
        state.entries[4].timerStartedAt = state.fixedNow;
    });
    QList<qint64> ids;
    std::optional<qint64> page = 1;
    // from and to are both inclusive: entries on 03-01 and 03-16 are listed, and entry 4 on 03-17
    // is not. The expected order is by day, newest first: 16, 10, 05, 01.
    while (page) {
        const auto read = this->read<TimeEntriesPage>(answer(request("GET",
            QStringLiteral("v2/time_entries?from=2025-03-01&page=%1&per_page=2000&to=2025-03-16&user_id=1")
                .arg(*page))));
        for (const TimeEntryDTO& entry : read.timeEntries)
            ids.append(entry.id);
        page = read.nextPage;
    }
    EXPECT_EQ(ids, (QList<qint64> { 3, 5, 2, 1 })) << "newest day first, within the days, of that user";

    const auto running = read<TimeEntriesPage>(
        answer(request("GET", "v2/time_entries?is_running=true&page=1&per_page=2000&user_id=1")));
    ASSERT_EQ(running.timeEntries.size(), 1);
    // Only entry 5 has a timer, so it is the only one matching is_running=true.
    EXPECT_EQ(running.timeEntries[0].id, 5);
    // A date without zero padding, a word for a date, "yes" for is_running and "me" for user_id
    // are each answered 400.
    for (const char* query : { "from=2025-3-1", "to=yesterday", "is_running=yes", "user_id=me" })
        EXPECT_EQ(answer(request("GET", QStringLiteral("v2/time_entries?") + query)).status, 400) << query;
}

TEST_F(FakeServiceTest, RefusesEntriesItCannotPlace)
{
    // JSON that parses but cannot be placed is answered 422: a bad date format, negative hours, a
    // string project id or a missing project. A body that is not a JSON object, or that is broken
    // JSON, is answered 400.
    const std::pair<QByteArray, int> cases[] = {
        { R"({"project_id":999,"task_id":301,"spent_date":"2025-03-04"})", 422 }, // not assigned
        { R"({"project_id":401,"task_id":302,"spent_date":"2025-03-04"})", 422 }, // inactive task
        { R"({"project_id":402,"task_id":302,"spent_date":"2025-03-04"})", 422 }, // task of another project
        { R"({"project_id":401,"task_id":301,"spent_date":"04.03.2025"})", 422 },
        { R"({"project_id":401,"task_id":301,"spent_date":"2025-03-04","hours":-1})", 422 },
        { R"({"project_id":"401","task_id":301,"spent_date":"2025-03-04"})", 422 },
        { R"({"task_id":301,"spent_date":"2025-03-04"})", 422 },
        { R"([1,2])", 400 },
        { R"({"project_id":)", 400 },
    };
    for (const auto& [body, status] : cases)
        EXPECT_EQ(answer(request("POST", "v2/time_entries", body)).status, status) << body.toStdString();
    // None of the refused creates left an entry behind.
    EXPECT_TRUE(service.withState([](FakeState& state) { return state.entries.isEmpty(); }));

    service.withState([](FakeState& state) {
        state.entries = { stoppedEntry(9, "2025-03-04") };
        // A locked entry refuses both an edit and a delete as Forbidden.
        state.entries[0].isLocked = true;
    });
    EXPECT_EQ(refusal(request("PATCH", "v2/time_entries/9", R"({"notes":"x"})")), Kind::Forbidden) << "locked";
    EXPECT_EQ(refusal(request("DELETE", "v2/time_entries/9")), Kind::Forbidden);
}

TEST_F(FakeServiceTest, CreatesClientsWithUniqueNames)
{
    // The new client gets an id above the seeded 101.
    const ClientDTO made = read<ClientDTO>(answer(request("POST", "v2/clients", NewClientBody { "Initech" }.toJson())));
    EXPECT_EQ(made.name, u"Initech");
    EXPECT_GT(made.id, 101);
    // Names clash regardless of case, both with the client just made and with the seeded one, and
    // a blank name is refused; each refusal is classified Invalid.
    for (const char* name : { "initech", "ACME", "  " }) {
        const HTTPResponse refused = answer(request("POST", "v2/clients", NewClientBody { name }.toJson()));
        EXPECT_EQ(APIError::from(refused).kind(), Kind::Invalid) << name;
    }
}

TEST_F(FakeServiceTest, FaultsHitTheNextRequestsOfOneRouteOnly)
{
    // The next two GET /v2/company requests get the scripted 503 and other routes are unaffected;
    // the third company request is served normally.
    service.failNext(QStringLiteral("GET /v2/company"), { 503, {}, R"({"message":"Down"})" }, 2);
    EXPECT_EQ(answer(request("GET", "v2/users/me")).status, 200);
    EXPECT_EQ(answer(request("GET", "v2/company")).status, 503);
    EXPECT_EQ(answer(request("GET", "v2/company")).status, 503);
    EXPECT_EQ(answer(request("GET", "v2/company")).status, 200);
    // Naming a route the service does not have throws, so a mistyped route cannot hold a fault
    // that never fires.
    EXPECT_THROW(service.failNext(QStringLiteral("GET /v2/companies"), {}), std::invalid_argument);

    QList<int> statuses;
    // The request log also records faulted answers, each with the status actually sent.
    for (const FakeRequest& logged : service.requests(QStringLiteral("GET /v2/company")))
        statuses.append(logged.status);
    EXPECT_EQ(statuses, (QList<int> { 503, 503, 200 }));
    service.clearRequests();
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST(FakeServiceSetup, ServesUnderABasePathAndFromASeed)
{
    // The seed gives the user, one assignment and one read-only token, and the second argument
    // places every route under /api/.
    FakeService service(FakeState::fromSeed(R"({
        "user": {"id": 7, "first_name": "Grace", "last_name": "Hopper", "email": "grace@example.com"},
        "project_assignments": [{"id": 1, "project": {"id": 2, "name": "Compiler"}, "client": {"id": 3, "name": "Navy"},
                                 "task_assignments": [{"id": 4, "task": {"id": 5, "name": "Debugging"}}]}],
        "access_tokens": [{"token": "seeded", "scopes": ["quillmoor:read"]}]})"),
        QStringLiteral("/api/"));
    service.start();
    EXPECT_TRUE(service.baseUrl().toString().endsWith(QStringLiteral("/api/")));
    // Requests go through NetworkTransport here, not the fixture's answer helper.
    NetworkTransport transport;
    HTTPRequest request;
    request.headers
        = { { "Authorization", "Bearer seeded" }, { "Accept", "application/json" }, { "User-Agent", "test" } };

    request.url = QUrl(service.baseUrl().toString() + "v2/users/me");
    const auto user = await(transport.send(request));
    ASSERT_TRUE(user.succeeded());
    EXPECT_EQ(JSON::decode<UserDTO>(user.value->data).firstName, u"Grace");

    request.url = QUrl(service.baseUrl().toString() + "v2/users/me/project_assignments");
    const auto assignments = await(transport.send(request));
    ASSERT_TRUE(assignments.succeeded());
    const auto page = JSON::decode<ProjectAssignmentsPage>(assignments.value->data);
    ASSERT_EQ(page.projectAssignments.size(), 1);
    EXPECT_EQ(page.projectAssignments[0].taskAssignments[0].task, (NamedRef { 5, "Debugging" }));

    // Resolving an absolute path drops the /api/ prefix, so this request lands outside the base
    // path and gets 404.
    request.url = service.baseUrl().resolved(QUrl(QStringLiteral("/v2/users/me")));
    EXPECT_EQ(await(transport.send(request)).value->status, 404) << "outside the base path";
}

TEST(FakeServiceSetup, RefusesAPortAnotherServiceListensOn)
{
    // Sharing the port would split the requests between two services, each with its own state.
    FakeService first;
    first.start();
    FakeService second;
    // The second start asks for the first service's port and must throw rather than share it.
    EXPECT_THROW(second.start(first.port()), std::runtime_error);
}
