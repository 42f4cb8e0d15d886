/*
 * Runs a fake time-tracking REST API for tests. installRestRoutes binds each method and path to a
 * handler, and every handler reads and changes one shared FakeState of users, assignments, clients
 * and time entries. Each handler first sends the request through refused(); entry writes go
 * through changeableEntry(), which adds ownership, lock and test-configured refusals on top.
 * Answers are FakeAnswer JSON built by entryJson, assignmentJson and pageJson, and list routes go
 * through paging() so that the state's page size limits apply. Every timer start first stops the
 * user's other running entries.
 */
#include "fakeservice/FakeService.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <variant>

// The REST API as the service runs it. Every route checks, in this order, what the real service
// checks: a known, unexpired bearer token (401), an Accept header that takes JSON (406), a
// User-Agent (400), the scope the call needs (403 "insufficient_scope"), and a Content-Type of
// application/json exactly when there is a body (415, or 400 for one without a body).

namespace quillmoor::test {

namespace {

// Scope names the token must hold: readScope for GET routes, writeScope for POST, PATCH and
// DELETE; refused() does not let one stand in for the other, so a token with only the write scope
// is refused on reads.
const QString readScope = QStringLiteral("quillmoor:read");
const QString writeScope = QStringLiteral("quillmoor:write");

// Chooses which of the two scopes refused() demands.
enum class Access { Read, Write };

QJsonObject message(const QString& text)
{
    return { { QStringLiteral("message"), text } };
}

// Builds a JSON answer with the given status and a body of the form {"message": text}, the shape
// used for most validation refusals below.
FakeAnswer invalid(int status, const QString& text)
{
    return FakeAnswer::json(status, message(text));
}

// Not found has its own body with status and error members instead of a message; ownEntry's miss
// also lands here, so another user's entry looks the same as one that does not exist.
FakeAnswer notFound()
{
    return FakeAnswer::json(
        404, { { QStringLiteral("status"), 404 }, { QStringLiteral("error"), QStringLiteral("Not Found") } });
}

// Locked entries are refused with 403 rather than 422.
FakeAnswer locked()
{
    return invalid(403, QStringLiteral("This time entry is locked."));
}

// Drops any parameters and normalises case, so "Application/JSON ; charset=utf-8" gives
// "application/json" and passes the check in refused().
QString mediaType(const QByteArray& contentType)
{
    return QString::fromLatin1(contentType.split(';').first()).trimmed().toLower();
}

// Returns the first refusal that applies, or nullopt when the call may go on; callers must return
// the answer as it is, because the order of the checks decides which status a test sees.
std::optional<FakeAnswer> refused(const FakeCall& call, const FakeState& state, Access access)
{
    const FakeRequest& request = call.request;
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    const FakeToken* token = nullptr;
    // Only the exact prefix "Bearer " with one space is taken; the rest of the header, from offset
    // 7, is looked up as the token key.
    if (authorization.startsWith("Bearer ")) {
        const auto found = state.accessTokens.constFind(QString::fromLatin1(authorization.mid(7)));
        // A token with no expiresAt never expires; one whose expiry equals now already counts as
        // expired, since the test is strictly before.
        if (found != state.accessTokens.constEnd() && (!found->expiresAt || state.now() < *found->expiresAt))
            token = &*found;
    }
    if (!token) {
        FakeAnswer answer = FakeAnswer::json(401,
            { { QStringLiteral("error"), QStringLiteral("invalid_token") },
                { QStringLiteral("error_description"),
                    QStringLiteral("The access token is missing, expired or unknown.") } });
        // The challenge header goes only on this 401; the scope refusal below sends its own
        // challenge that names the missing scope.
        answer.headers.append({ QByteArray("WWW-Authenticate"), QByteArray("Bearer error=\"invalid_token\"") });
        return answer;
    }

    const QByteArray accept = request.header("accept").value_or(QByteArray());
    if (!accept.contains("application/json"))
        return invalid(406, QStringLiteral("This API answers with application/json only."));
    // A header made only of spaces counts as missing.
    if (request.header("user-agent").value_or(QByteArray()).trimmed().isEmpty())
        return invalid(400, QStringLiteral("A User-Agent header is required."));

    const QString scope = access == Access::Write ? writeScope : readScope;
    if (!token->scopes.contains(scope)) {
        FakeAnswer answer
            = FakeAnswer::json(403, { { QStringLiteral("error"), QStringLiteral("insufficient_scope") } });
        answer.headers.append({ QByteArray("WWW-Authenticate"),
            "Bearer error=\"insufficient_scope\", scope=\"" + scope.toLatin1() + '"' });
        return answer;
    }

    const std::optional<QByteArray> contentType = request.header("content-type");
    // A body is checked by media type alone, so charset and other parameters are allowed.
    if (!request.body.isEmpty() && (!contentType || mediaType(*contentType) != u"application/json"))
        return invalid(415, QStringLiteral("Send bodies as application/json."));
    // The header without a body is an error even when its value is application/json.
    if (request.body.isEmpty() && contentType)
        return invalid(400, QStringLiteral("A Content-Type was sent without a body."));
    return std::nullopt;
}

// The user the request's token opens; asked only after refused() let the request through.
const FakeUser& callerOf(const FakeCall& call, const FakeState& state)
{
    // If state.caller() finds no user for the request, the state's default user answers instead.
    const FakeUser* user = state.caller(call.request);
    return user ? *user : state.user;
}

// An entry the caller may see: another user's entries do not exist for them.
FakeEntry* ownEntry(const FakeCall& call, FakeState& state)
{
    // The entry id is the first path id; with no path ids, value(0) gives 0.
    FakeEntry* entry = state.entry(call.ids.value(0));
    // Entries of other users come back as nullptr, which callers turn into 404 instead of 403.
    return entry && entry->userId == callerOf(call, state).id ? entry : nullptr;
}

bool isDay(const QString& text)
{
    // The \z anchor accepts nothing after the day, not even a trailing newline; the QDate check
    // then turns away well-formed text that is no real day, such as month 13.
    static const QRegularExpression day(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}\\z"));
    return day.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

QJsonValue orNull(const std::optional<QString>& value)
{
    // Keeps the member present but null instead of leaving it out.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue instantOrNull(const std::optional<QDateTime>& instant)
{
    // Times are written by Iso8601::formatKeepingMilliseconds, so the app's parser sees the
    // millisecond form.
    return instant ? QJsonValue(Iso8601::formatKeepingMilliseconds(*instant)) : QJsonValue(QJsonValue::Null);
}

// Entries that a test puts in the state without times have none on the wire.
std::optional<QDateTime> validOrAbsent(const QDateTime& instant)
{
    // An invalid QDateTime becomes nullopt, which instantOrNull writes as JSON null.
    return instant.isValid() ? std::optional(instant) : std::nullopt;
}

QJsonObject refJson(const FakeRef& ref)
{
    return { { QStringLiteral("id"), ref.id }, { QStringLiteral("name"), ref.name } };
}

// Written as the service writes it: absent values as null, and more members than the app reads.
QJsonObject entryJson(const FakeEntry& entry, const FakeState& state)
{
    // Hours are read at the state's clock, so a running entry reports its time up to now.
    const double hours = entry.hoursAt(state.now());
    const FakeUser* user = state.userById(entry.userId);
    // If the user id has no user in the state, the name is written as an empty string.
    const QString userName = user ? user->firstName + u' ' + user->lastName : QString();
    QJsonObject client = refJson(entry.client);
    client.insert(QStringLiteral("currency"), QStringLiteral("EUR"));
    return {
        { QStringLiteral("id"), entry.id },
        { QStringLiteral("spent_date"), entry.spentDate },
        { QStringLiteral("user"),
            QJsonObject { { QStringLiteral("id"), entry.userId }, { QStringLiteral("name"), userName } } },
        { QStringLiteral("client"), client },
        { QStringLiteral("project"), refJson(entry.project) },
        { QStringLiteral("task"), refJson(entry.task) },
        { QStringLiteral("hours"), hours },
        { QStringLiteral("rounded_hours"), std::round(hours * 100) / 100 },
        { QStringLiteral("hours_without_timer"), entry.hoursBeforeRun },
        { QStringLiteral("notes"), orNull(entry.notes) },
        { QStringLiteral("is_locked"), entry.isLocked },
        { QStringLiteral("locked_reason"),
            entry.isLocked ? QJsonValue(QStringLiteral("Locked by an approval.")) : QJsonValue() },
        { QStringLiteral("is_billed"), false },
        { QStringLiteral("is_running"), entry.isRunning() },
        { QStringLiteral("timer_started_at"), instantOrNull(entry.timerStartedAt) },
        { QStringLiteral("created_at"), instantOrNull(validOrAbsent(entry.createdAt)) },
        { QStringLiteral("updated_at"), instantOrNull(validOrAbsent(entry.updatedAt)) },
    };
}

QJsonObject assignmentJson(const FakeAssignment& assignment)
{
    QJsonArray tasks;
    for (const FakeTaskAssignment& task : assignment.tasks) {
        // Each task assignment carries its own id, separate from the id of the task it names;
        // hourly_rate is always null here.
        tasks.append(QJsonObject { { QStringLiteral("id"), task.id }, { QStringLiteral("billable"), task.billable },
            { QStringLiteral("is_active"), task.isActive }, { QStringLiteral("hourly_rate"), QJsonValue() },
            { QStringLiteral("task"), refJson(task.task) } });
    }
    QJsonObject project = refJson(assignment.project);
    project.insert(QStringLiteral("code"), orNull(assignment.code));
    return { { QStringLiteral("id"), assignment.id }, { QStringLiteral("is_active"), assignment.isActive },
        { QStringLiteral("is_project_manager"), false }, { QStringLiteral("budget"), QJsonValue() },
        { QStringLiteral("project"), project }, { QStringLiteral("client"), refJson(assignment.client) },
        { QStringLiteral("task_assignments"), tasks } };
}

// Page number and page size after validation; the defaults match what paging() uses when the query
// leaves them out.
struct Paging {
    qint64 page = 1;
    qint64 size = 2000;
};

// Returns the checked page or a 400 answer; the page size is also capped by largestPage, the
// state's limit for this list.
std::variant<Paging, FakeAnswer> paging(const FakeRequest& request, int largestPage)
{
    // At most nine digits, so toLongLong() cannot overflow and a leading sign or blank is refused.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}\\z"));
    Paging paging;
    const QString page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1"));
    const QString perPage = request.queryValue(QStringLiteral("per_page")).value_or(QStringLiteral("2000"));
    if (!number.match(page).hasMatch() || page.toLongLong() < 1)
        return invalid(400, QStringLiteral("page must be a whole number from 1."));
    if (!number.match(perPage).hasMatch() || perPage.toLongLong() < 1 || perPage.toLongLong() > 2000)
        return invalid(400, QStringLiteral("per_page must be a whole number from 1 to 2000."));
    paging.page = page.toLongLong();
    // The size the caller asked for is lowered to the state's limit, with a floor of 1: per_page
    // 100 against a limit of 50 gives 50, and a limit of 0 gives 1.
    paging.size = std::min<qint64>(perPage.toLongLong(), std::max(1, largestPage));
    return paging;
}

// Cuts one page out of the full array and adds the service's paging members; per_page reports the
// capped size, not the one requested.
QJsonObject pageJson(const QString& key, const QJsonArray& all, const Paging& paging)
{
    const qint64 total = all.size();
    // Pages are total divided by size, rounded up, with at least one: 5 items at size 2 give 3
    // pages, and 0 items still give 1.
    const qint64 pages = std::max<qint64>(1, (total + paging.size - 1) / paging.size);
    QJsonArray items;
    // Page 3 of those 5 items at size 2 covers index 4 only; a page past the last gives no items,
    // next_page null and previous_page one less.
    for (qint64 i = (paging.page - 1) * paging.size; i < std::min(total, paging.page * paging.size); ++i)
        items.append(all.at(i));
    return { { key, items }, { QStringLiteral("per_page"), paging.size }, { QStringLiteral("total_pages"), pages },
        { QStringLiteral("total_entries"), total }, { QStringLiteral("page"), paging.page },
        { QStringLiteral("next_page"), paging.page < pages ? QJsonValue(paging.page + 1) : QJsonValue() },
        { QStringLiteral("previous_page"), paging.page > 1 ? QJsonValue(paging.page - 1) : QJsonValue() } };
}

// The body as a JSON object, or the answer that refuses it.
std::variant<JsonReader, FakeAnswer> bodyOf(const FakeRequest& request)
{
    try {
        // Any JsonError thrown while reading becomes the 400 below; field errors found later are
        // 422 instead.
        return JsonReader::fromBytes(request.body);
    } catch (const JsonError&) {
        return invalid(400, QStringLiteral("The body is not a JSON object."));
    }
}

// Matches on the id of the task itself, not the task assignment's id, and skips inactive task
// assignments.
const FakeTaskAssignment* activeTask(const FakeAssignment& assignment, qint64 taskId)
{
    for (const FakeTaskAssignment& task : assignment.tasks) {
        if (task.isActive && task.task.id == taskId)
            return &task;
    }
    return nullptr;
}

// The service runs one timer per user: starting one stops the other.
void stopRunning(FakeState& state, qint64 userId, const QDateTime& now)
{
    // Every running entry of the user is stopped, not just the first one found.
    for (FakeEntry& entry : state.entries) {
        if (entry.isRunning() && entry.userId == userId) {
            // Folds the running time into the stored hours before the start is cleared, so the
            // entry keeps all its time.
            entry.hoursBeforeRun = entry.hoursAt(now);
            entry.timerStartedAt.reset();
            entry.updatedAt = now;
        }
    }
}

// The project and task of an entry, checked against the user's active assignments.
std::variant<std::pair<FakeRef, FakeRef>, FakeAnswer> placement(const FakeState& state, qint64 projectId, qint64 taskId)
{
    // state.activeAssignment decides whether the project counts; each miss is a 422, and the
    // project is checked before the task.
    const FakeAssignment* assignment = state.activeAssignment(projectId);
    if (!assignment)
        return invalid(422, QStringLiteral("The project isn't assigned to you."));
    const FakeTaskAssignment* task = activeTask(*assignment, taskId);
    if (!task)
        return invalid(422, QStringLiteral("The task isn't assigned to this project."));
    // Returns the refs from the assignment, not from the request, so the names come from the
    // state.
    return std::pair { assignment->project, task->task };
}

// The entry a write names, or the answer that refuses the write: no access, no such entry, locked,
// or a change the service was told to refuse (`change` names it: "update", "stop"...).
std::variant<FakeEntry*, FakeAnswer> changeableEntry(const FakeCall& call, FakeState& state, const QString& change)
{
    // The order of checks is: token and headers, then ownership (404), lock (403), a refusal set
    // for this entry id, and last a refusal set for this kind of change, each 422 with the
    // configured message.
    if (auto refusal = refused(call, state, Access::Write))
        return *refusal;
    FakeEntry* entry = ownEntry(call, state);
    if (!entry)
        return notFound();
    if (entry->isLocked)
        return locked();
    if (const auto refusal = state.refusedChanges.constFind(entry->id); refusal != state.refusedChanges.constEnd())
        return invalid(422, *refusal);
    if (const auto refusal = state.refusedActions.constFind(change); refusal != state.refusedActions.constEnd())
        return invalid(422, *refusal);
    return entry;
}

// Answers with the caller's profile; timezone may be null, and the avatar link and is_active are
// fixed.
FakeAnswer me(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Read))
        return *refusal;
    const FakeUser& user = callerOf(call, state);
    return FakeAnswer::json(200,
        { { QStringLiteral("id"), user.id }, { QStringLiteral("first_name"), user.firstName },
            { QStringLiteral("last_name"), user.lastName }, { QStringLiteral("email"), user.email },
            { QStringLiteral("timezone"), orNull(user.timezone) }, { QStringLiteral("is_active"), true },
            { QStringLiteral("avatar_url"), QStringLiteral("https://example.com/avatar.png") } });
}

FakeAnswer company(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Read))
        return *refusal;
    const FakeCompany& company = state.company;
    // week_start_day and wants_timestamp_timers are null when the state leaves them unset, so
    // tests can exercise the app's defaults.
    return FakeAnswer::json(200,
        { { QStringLiteral("name"), company.name }, { QStringLiteral("week_start_day"), orNull(company.weekStartDay) },
            { QStringLiteral("wants_timestamp_timers"),
                company.wantsTimestampTimers ? QJsonValue(*company.wantsTimestampTimers) : QJsonValue() },
            { QStringLiteral("is_active"), true },
            { QStringLiteral("time_format"), QStringLiteral("hours_minutes") } });
}

// Lists every assignment in the state, without filtering by caller, in the state's order.
FakeAnswer projectAssignments(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Read))
        return *refusal;
    // Page size is capped by the state's assignment page size, so tests can force several pages.
    const auto pageOrRefusal = paging(call.request, state.assignmentsPageSize);
    if (const auto* refusal = std::get_if<FakeAnswer>(&pageOrRefusal))
        return *refusal;
    QJsonArray all;
    for (const FakeAssignment& assignment : std::as_const(state.assignments))
        all.append(assignmentJson(assignment));
    return FakeAnswer::json(200, pageJson(QStringLiteral("project_assignments"), all, std::get<Paging>(pageOrRefusal)));
}

FakeAnswer listEntries(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Read))
        return *refusal;
    const FakeRequest& request = call.request;
    const auto pageOrRefusal = paging(request, state.entriesPageSize);
    if (const auto* refusal = std::get_if<FakeAnswer>(&pageOrRefusal))
        return *refusal;

    const auto userId = request.queryValue(QStringLiteral("user_id"));
    const auto from = request.queryValue(QStringLiteral("from"));
    const auto to = request.queryValue(QStringLiteral("to"));
    const auto running = request.queryValue(QStringLiteral("is_running"));
    // Up to 18 digits, which always fits a qint64 for the filter below.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,18}\\z"));
    if (userId && !number.match(*userId).hasMatch())
        return invalid(400, QStringLiteral("user_id must be a whole number."));
    if ((from && !isDay(*from)) || (to && !isDay(*to)))
        return invalid(400, QStringLiteral("from and to must be dates as YYYY-MM-DD."));
    if (running && *running != u"true" && *running != u"false")
        return invalid(400, QStringLiteral("is_running must be true or false."));

    const qint64 callerId = callerOf(call, state).id;
    QList<const FakeEntry*> matching;
    for (const FakeEntry& entry : std::as_const(state.entries)) {
        // Only the caller's entries are ever listed: a user_id of another user gives an empty
        // list, not an error. from and to are compared as strings, which orders YYYY-MM-DD days
        // correctly, and both bounds include their own day.
        if (entry.userId != callerId || (userId && entry.userId != userId->toLongLong())
            || (from && entry.spentDate < *from) || (to && entry.spentDate > *to)
            || (running && entry.isRunning() != (*running == u"true")))
            continue;
        matching.append(&entry);
    }
    // Newest day first, then newest entry first.
    std::stable_sort(matching.begin(), matching.end(), [](const FakeEntry* a, const FakeEntry* b) {
        // Entries on the same day are ordered by higher id first.
        return a->spentDate != b->spentDate ? a->spentDate > b->spentDate : a->id > b->id;
    });
    QJsonArray all;
    for (const FakeEntry* entry : std::as_const(matching))
        all.append(entryJson(*entry, state));
    return FakeAnswer::json(200, pageJson(QStringLiteral("time_entries"), all, std::get<Paging>(pageOrRefusal)));
}

FakeAnswer readEntry(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Read))
        return *refusal;
    const FakeEntry* entry = ownEntry(call, state);
    return entry ? FakeAnswer::json(200, entryJson(*entry, state)) : notFound();
}

// Creates an entry for the caller: required fields missing or of the wrong type come back as 422
// with the JsonError description.
FakeAnswer createEntry(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Write))
        return *refusal;
    const auto bodyOrRefusal = bodyOf(call.request);
    if (const auto* refusal = std::get_if<FakeAnswer>(&bodyOrRefusal))
        return *refusal;
    const JsonReader& body = std::get<JsonReader>(bodyOrRefusal);

    FakeEntry entry;
    std::optional<double> hours;
    try {
        entry.spentDate = body.string(QStringLiteral("spent_date"));
        entry.notes = body.optionalString(QStringLiteral("notes"));
        hours = body.optionalNumber(QStringLiteral("hours"));
        // Project and task are checked before spent_date's format, so a bad project is reported
        // even when the date is also bad.
        const auto placed
            = placement(state, body.integer(QStringLiteral("project_id")), body.integer(QStringLiteral("task_id")));
        if (const auto* refusal = std::get_if<FakeAnswer>(&placed))
            return *refusal;
        std::tie(entry.project, entry.task) = std::get<std::pair<FakeRef, FakeRef>>(placed);
        // The client comes from the active assignment of the project that placement just accepted,
        // not from the body.
        entry.client = state.activeAssignment(entry.project.id)->client;
    } catch (const JsonError& error) {
        return invalid(422, error.description());
    }
    if (!isDay(entry.spentDate))
        return invalid(422, QStringLiteral("spent_date must be a date as YYYY-MM-DD."));
    // Zero hours are allowed and make an entry with no timer.
    if (hours && *hours < 0)
        return invalid(422, QStringLiteral("hours can't be negative."));

    const QDateTime now = state.now();
    if (hours) {
        entry.hoursBeforeRun = *hours;
    } else {
        // Without hours the service starts the entry's timer.
        stopRunning(state, callerOf(call, state).id, now);
        entry.timerStartedAt = now;
    }
    // Id and owner are set only after every check has passed, so a refused request never takes an
    // id.
    entry.id = state.newId();
    entry.userId = callerOf(call, state).id;
    entry.createdAt = now;
    entry.updatedAt = now;
    state.entries.append(entry);
    // The answer is built from the local copy; it matches the stored entry because nothing changes
    // between append and return.
    return FakeAnswer::json(201, entryJson(entry, state));
}

FakeAnswer updateEntry(const FakeCall& call, FakeState& state)
{
    const auto entryOrRefusal = changeableEntry(call, state, QStringLiteral("update"));
    if (const auto* refusal = std::get_if<FakeAnswer>(&entryOrRefusal))
        return *refusal;
    FakeEntry* entry = std::get<FakeEntry*>(entryOrRefusal);
    const auto bodyOrRefusal = bodyOf(call.request);
    if (const auto* refusal = std::get_if<FakeAnswer>(&bodyOrRefusal))
        return *refusal;
    const JsonReader& body = std::get<JsonReader>(bodyOrRefusal);

    // Changes go to a copy, so a refusal partway through, including a JsonError, leaves the stored
    // entry untouched.
    FakeEntry changed = *entry;
    const QDateTime now = state.now();
    try {
        const auto projectId = body.optionalInteger(QStringLiteral("project_id"));
        const auto taskId = body.optionalInteger(QStringLiteral("task_id"));
        // Sending only one of the two ids keeps the other from the current entry, and the pair is
        // then checked again as a whole.
        if (projectId || taskId) {
            const auto placed
                = placement(state, projectId.value_or(entry->project.id), taskId.value_or(entry->task.id));
            if (const auto* refusal = std::get_if<FakeAnswer>(&placed))
                return *refusal;
            std::tie(changed.project, changed.task) = std::get<std::pair<FakeRef, FakeRef>>(placed);
            changed.client = state.activeAssignment(changed.project.id)->client;
        }
        if (const auto day = body.optionalString(QStringLiteral("spent_date"))) {
            if (!isDay(*day))
                return invalid(422, QStringLiteral("spent_date must be a date as YYYY-MM-DD."));
            changed.spentDate = *day;
        }
        // A notes value that optionalString gives back as nullopt leaves the notes as they were.
        if (const auto notes = body.optionalString(QStringLiteral("notes")))
            changed.notes = notes;
        if (const auto hours = body.optionalNumber(QStringLiteral("hours"))) {
            if (*hours < 0)
                return invalid(422, QStringLiteral("hours can't be negative."));
            // On a running entry the new hours are all its time so far; the run goes on from now.
            changed.hoursBeforeRun = *hours;
            // For an entry that is not running, only the stored hours change and no timer starts.
            if (changed.timerStartedAt)
                changed.timerStartedAt = now;
        }
    } catch (const JsonError& error) {
        return invalid(422, error.description());
    }
    changed.updatedAt = now;
    *entry = changed;
    return FakeAnswer::json(200, entryJson(*entry, state));
}

FakeAnswer deleteEntry(const FakeCall& call, FakeState& state)
{
    const auto entryOrRefusal = changeableEntry(call, state, QStringLiteral("delete"));
    if (const auto* refusal = std::get_if<FakeAnswer>(&entryOrRefusal))
        return *refusal;
    // Removal is by the captured id, because the pointer from changeableEntry no longer points at
    // the entry once it is removed.
    state.entries.removeIf([id = std::get<FakeEntry*>(entryOrRefusal)->id](const FakeEntry& e) { return e.id == id; });
    return FakeAnswer::empty(200);
}

FakeAnswer restartEntry(const FakeCall& call, FakeState& state)
{
    const auto entryOrRefusal = changeableEntry(call, state, QStringLiteral("restart"));
    if (const auto* refusal = std::get_if<FakeAnswer>(&entryOrRefusal))
        return *refusal;
    FakeEntry* entry = std::get<FakeEntry*>(entryOrRefusal);
    // Restarting a running entry is refused, so stopRunning below never touches this entry.
    if (entry->isRunning())
        return invalid(422, QStringLiteral("This time entry is already running."));
    const QDateTime now = state.now();
    stopRunning(state, entry->userId, now); // changes entries in place: `entry` still points at the same one
    entry->timerStartedAt = now;
    entry->updatedAt = now;
    return FakeAnswer::json(200, entryJson(*entry, state));
}

FakeAnswer stopEntry(const FakeCall& call, FakeState& state)
{
    const auto entryOrRefusal = changeableEntry(call, state, QStringLiteral("stop"));
    if (const auto* refusal = std::get_if<FakeAnswer>(&entryOrRefusal))
        return *refusal;
    FakeEntry* entry = std::get<FakeEntry*>(entryOrRefusal);
    // Stopping an entry that is not running is a 422, not a no-op.
    if (!entry->isRunning())
        return invalid(422, QStringLiteral("This time entry isn't running."));
    const QDateTime now = state.now();
    // Same folding as stopRunning, applied to this entry alone.
    entry->hoursBeforeRun = entry->hoursAt(now);
    entry->timerStartedAt.reset();
    entry->updatedAt = now;
    return FakeAnswer::json(200, entryJson(*entry, state));
}

FakeAnswer createClient(const FakeCall& call, FakeState& state)
{
    if (auto refusal = refused(call, state, Access::Write))
        return *refusal;
    const auto bodyOrRefusal = bodyOf(call.request);
    if (const auto* refusal = std::get_if<FakeAnswer>(&bodyOrRefusal))
        return *refusal;
    QString name;
    try {
        // name must be a JSON string; if it is missing or of another type, the JsonError becomes a
        // 422.
        name = std::get<JsonReader>(bodyOrRefusal).string(QStringLiteral("name"));
    } catch (const JsonError& error) {
        return invalid(422, error.description());
    }
    if (name.trimmed().isEmpty())
        return invalid(422, QStringLiteral("Name can't be blank."));
    // Names clash regardless of case, so "Blue" is taken once "BLUE" exists; the check only looks
    // at state.clients, not at the clients inside assignments.
    const bool taken = std::any_of(state.clients.cbegin(), state.clients.cend(),
        [&name](const FakeRef& client) { return client.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (taken)
        return invalid(422, QStringLiteral("Name has already been taken."));

    // The new client gets an id from the same counter as entries, and both of its times are the
    // same instant.
    const FakeRef client { state.newId(), name };
    state.clients.append(client);
    const QString now = Iso8601::formatKeepingMilliseconds(state.now());
    QJsonObject answer = refJson(client);
    answer.insert(QStringLiteral("is_active"), true);
    answer.insert(QStringLiteral("address"), QJsonValue());
    answer.insert(QStringLiteral("currency"), QStringLiteral("EUR"));
    answer.insert(QStringLiteral("created_at"), now);
    answer.insert(QStringLiteral("updated_at"), now);
    return FakeAnswer::json(201, answer);
}

} // namespace

// Binds each "METHOD path" to its handler; "{id}" segments become the ids that ownEntry reads, and
// restart and stop are their own PATCH routes beside the plain update.
void installRestRoutes(FakeService& service)
{
    service.route(QStringLiteral("GET /v2/users/me"), me);
    service.route(QStringLiteral("GET /v2/company"), company);
    service.route(QStringLiteral("GET /v2/users/me/project_assignments"), projectAssignments);
    service.route(QStringLiteral("GET /v2/time_entries"), listEntries);
    service.route(QStringLiteral("GET /v2/time_entries/{id}"), readEntry);
    service.route(QStringLiteral("POST /v2/time_entries"), createEntry);
    service.route(QStringLiteral("PATCH /v2/time_entries/{id}"), updateEntry);
    service.route(QStringLiteral("DELETE /v2/time_entries/{id}"), deleteEntry);
    service.route(QStringLiteral("PATCH /v2/time_entries/{id}/restart"), restartEntry);
    service.route(QStringLiteral("PATCH /v2/time_entries/{id}/stop"), stopEntry);
    service.route(QStringLiteral("POST /v2/clients"), createClient);
}

} // namespace quillmoor::test
