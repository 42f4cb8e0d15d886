/*
 * Builds and queries the fake service's in-memory state: lookups by id over its lists, the service
 * clock, bearer-token resolution, and three ways to fill a state. The three builders are a small
 * fixed demo account, a generated large account whose contents depend only on the requested sizes
 * and the current date, and a JSON seed read through JsonReader. Lookups return pointers into the
 * state's own lists, so a pointer is only good until that list is changed. Each builder leaves
 * lastId at or above the entry ids it wrote, so ids later drawn from newId do not reuse them.
 */
#include "fakeservice/FakeState.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "fakeservice/FakeService.h"

namespace quillmoor::test {

namespace {

// Reads an object's integer "id" and string "name"; the seed uses this shape for clients, projects
// and tasks alike.
FakeRef refOf(const JsonReader& reader)
{
    return { reader.integer(QStringLiteral("id")), reader.string(QStringLiteral("name")) };
}

} // namespace

// A stopped entry reports hoursBeforeRun unchanged. A running one adds the time since its start,
// in hours. Example: 1.5 stored hours and a start 30 minutes before `now` give 1.5 + 1,800,000 /
// 3,600,000 = 2.0. A `now` before the start makes msecsTo negative, so the total drops below the
// stored hours.
double FakeEntry::hoursAt(const QDateTime& now) const
{
    if (!timerStartedAt)
        return hoursBeforeRun;
    return hoursBeforeRun + double(timerStartedAt->msecsTo(now)) / 3'600'000.0;
}

// The offset is added whether the time is fixed or the system's. Example: a fixed 12:00:00 with an
// offset of -90 gives 11:58:30.
QDateTime FakeState::now() const
{
    return fixedNow.value_or(QDateTime::currentDateTimeUtc()).addSecs(clockOffsetSeconds);
}

// Linear search that returns a mutable pointer into `entries`. With duplicate ids the first one
// wins, and an unknown id gives nullptr. Appending to `entries` can move the elements and leave an
// earlier pointer dangling.
FakeEntry* FakeState::entry(qint64 id)
{
    for (FakeEntry& entry : entries) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const FakeUser* FakeState::userById(qint64 id) const
{
    // Id 0 stands for the first user, which matches FakeToken's default userId of 0. This check
    // runs before otherUsers, so another user with the first user's id is never returned.
    if (id == 0 || id == user.id)
        return &user;
    for (const FakeUser& other : otherUsers) {
        if (other.id == id)
            return &other;
    }
    return nullptr;
}

const FakeUser* FakeState::caller(const FakeRequest& request) const
{
    // A request without the header yields an empty array, which fails the prefix test below.
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    // The scheme must be exactly "Bearer" with one space, in this case; anything else is treated
    // as having no token.
    if (!authorization.startsWith("Bearer "))
        return nullptr;
    // Everything after the 7-character prefix is the token. Only its presence in accessTokens is
    // checked here, not its expiry or scopes.
    const auto token = accessTokens.constFind(QString::fromLatin1(authorization.mid(7)));
    return token == accessTokens.constEnd() ? nullptr : userById(token->userId);
}

const FakeAssignment* FakeState::activeAssignment(qint64 projectId) const
{
    // Inactive assignments are skipped. Among several active ones for a project, the first in
    // server order is returned.
    for (const FakeAssignment& assignment : assignments) {
        if (assignment.isActive && assignment.project.id == projectId)
            return &assignment;
    }
    return nullptr;
}

const FakeRef* FakeState::client(qint64 id) const
{
    // fromSeed relies on this lookup to add each client only once.
    for (const FakeRef& client : clients) {
        if (client.id == id)
            return &client;
    }
    return nullptr;
}

const QStringList& FakeState::refusedChangeNames()
{
    // Built once on first use. These are the four names that refusedActions is keyed by.
    static const QStringList names { QStringLiteral("update"), QStringLiteral("restart"), QStringLiteral("stop"),
        QStringLiteral("delete") };
    return names;
}

FakeState FakeState::demo()
{
    FakeState state;
    // The ids are fixed, so tests and scenes can name these records directly.
    const FakeRef acme { 101, QStringLiteral("Acme") };
    const FakeRef globex { 102, QStringLiteral("Globex") };
    const FakeRef internal { 103, QStringLiteral("Internal") };
    state.clients = { acme, globex, internal };
    const FakeRef design { 301, QStringLiteral("Design") }, development { 302, QStringLiteral("Development") },
        meetings { 303, QStringLiteral("Meetings") }, admin { 304, QStringLiteral("Admin") };
    // Each task row is {task assignment id, task, billable, isActive} in FakeTaskAssignment's
    // field order. Meetings and admin rows are non-billable.
    state.assignments = {
        { 201, { 401, QStringLiteral("Website relaunch") }, QStringLiteral("WEB"), acme, true,
            { { 501, design, true, true }, { 502, development, true, true }, { 503, meetings, false, true } } },
        { 202, { 402, QStringLiteral("Mobile app") }, QStringLiteral("APP"), acme, true,
            { { 504, development, true, true }, { 505, meetings, false, true } } },
        { 203, { 403, QStringLiteral("Data warehouse") }, std::nullopt, globex, true,
            { { 506, development, true, true } } },
        { 204, { 404, QStringLiteral("Operations") }, std::nullopt, internal, true,
            { { 507, admin, false, true }, { 508, meetings, false, true } } },
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The entry dates come from the current UTC date, so the two entries always fall on today and
    // yesterday whenever the demo is built.
    const QString today = now.date().toString(Qt::ISODate);
    const QString yesterday = now.date().addDays(-1).toString(Qt::ISODate);
    // Both entries are stopped (timerStartedAt is nullopt). The second one, without notes, was
    // created two hours before now.
    state.entries = {
        { 1001, 1, yesterday, acme, { 401, QStringLiteral("Website relaunch") }, design, 2.5,
            QStringLiteral("Wireframes"), false, std::nullopt, now.addDays(-1), now.addDays(-1) },
        { 1002, 1, today, globex, { 403, QStringLiteral("Data warehouse") }, development, 1.25, std::nullopt, false,
            std::nullopt, now.addSecs(-7200), now.addSecs(-7200) },
    };
    // Set above every id the demo uses, so newId starts at 2001.
    state.lastId = 2000;
    return state;
}

FakeState FakeState::large(int projects, int tasksPerProject, int entries)
{
    static const QStringList firstWords { QStringLiteral("Website"), QStringLiteral("Mobile"), QStringLiteral("Data"),
        QStringLiteral("Brand"), QStringLiteral("Customer"), QStringLiteral("Payment"), QStringLiteral("Search"),
        QStringLiteral("Billing"), QStringLiteral("Support"), QStringLiteral("Cloud"), QStringLiteral("Partner"),
        QStringLiteral("Retail"), QStringLiteral("Logistics"), QStringLiteral("Security"), QStringLiteral("Design"),
        QStringLiteral("Content"), QStringLiteral("Analytics"), QStringLiteral("Marketing"), QStringLiteral("Hiring"),
        QStringLiteral("Office") };
    static const QStringList secondWords { QStringLiteral("relaunch"), QStringLiteral("app"),
        QStringLiteral("warehouse"), QStringLiteral("refresh"), QStringLiteral("portal"), QStringLiteral("migration"),
        QStringLiteral("audit"), QStringLiteral("redesign"), QStringLiteral("rollout"), QStringLiteral("platform"),
        QStringLiteral("campaign"), QStringLiteral("integration"), QStringLiteral("pilot"), QStringLiteral("upgrade"),
        QStringLiteral("system") };
    static const QStringList clientWords { QStringLiteral("Acme"), QStringLiteral("Globex"), QStringLiteral("Initech"),
        QStringLiteral("Umbrella"), QStringLiteral("Hooli"), QStringLiteral("Vandelay"), QStringLiteral("Stark"),
        QStringLiteral("Wayne"), QStringLiteral("Tyrell"), QStringLiteral("Cyberdyne"), QStringLiteral("Soylent"),
        QStringLiteral("Wonka") };
    static const QStringList taskNames { QStringLiteral("Design"), QStringLiteral("Development"),
        QStringLiteral("Meetings"), QStringLiteral("Admin"), QStringLiteral("Research"), QStringLiteral("Testing"),
        QStringLiteral("Review"), QStringLiteral("Support"), QStringLiteral("Planning"), QStringLiteral("Travel") };

    FakeState state;
    QList<FakeRef> tasks;
    // Task names cycle through the ten words and gain a round suffix once the list is used up.
    // Example: t = 12 gives "Meetings 2". Task ids 301 + t are shared by every project.
    for (int t = 0; t < tasksPerProject; ++t) {
        const QString round = t < taskNames.size() ? QString() : QStringLiteral(" %1").arg(t / taskNames.size() + 1);
        tasks.append({ 301 + t, taskNames[t % taskNames.size()] + round });
    }
    for (int p = 0; p < projects; ++p) {
        if (p % 5 == 0) {
            const int c = p / 5;
            const QString round
                = c < clientWords.size() ? QString() : QStringLiteral(" %1").arg(c / clientWords.size() + 1);
            state.clients.append({ 10'001 + c, clientWords[c % clientWords.size()] + round });
        }
        // 20 first words × 15 second words give 300 distinct names. The first word changes with
        // every project and the second every 20 projects. Example: p = 21 gives "Mobile app", and
        // p = 320 gives "Website app 2" (320 / 20 = 16, 16 % 15 = 1, 320 / 300 + 1 = 2).
        const qsizetype pairs = firstWords.size() * secondWords.size();
        const QString round = p < pairs ? QString() : QStringLiteral(" %1").arg(p / pairs + 1);
        FakeAssignment assignment;
        assignment.id = 20'001 + p;
        assignment.project = { 30'001 + p,
            firstWords[p % firstWords.size()] + u' ' + secondWords[(p / firstWords.size()) % secondWords.size()]
                + round };
        // Only every third project gets a code, zero-padded to three digits. Example: p = 3 gives
        // "P003". The others keep nullopt.
        if (p % 3 == 0)
            assignment.code = QStringLiteral("P%1").arg(p, 3, 10, QLatin1Char('0'));
        assignment.client = state.clients.constLast();
        for (int t = 0; t < tasksPerProject; ++t)
            assignment.tasks.append({ 40'001 + qint64(p) * tasksPerProject + t, tasks[t], t % 4 != 3, true });
        state.assignments.append(assignment);
    }

    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDate today = now.date();
    constexpr int days = 15;
    // With no projects, the isEmpty guard writes no entries and avoids taking a modulo by zero
    // below.
    for (int e = 0; e < entries && !state.assignments.isEmpty(); ++e) {
        // Oldest first, about as many on each day, each made a little after the one before.
        const int day = days - 1 - e * days / entries;
        // Stepping by 7 over assignments and by 3 over tasks spreads the entries across projects
        // and tasks instead of filling one of them.
        const FakeAssignment& assignment = state.assignments[(e * 7) % state.assignments.size()];
        const FakeTaskAssignment& task = assignment.tasks[(e * 3) % assignment.tasks.size()];
        // Each entry is made at 07:00 UTC on its day plus (e % 97) × 5 minutes, at most 96 × 300 s
        // = 8 hours later.
        const QDateTime made = QDateTime(today.addDays(-day), QTime(7, 0), Qt::UTC).addSecs(qint64(e % 97) * 300);
        FakeEntry entry;
        entry.id = 100'001 + e;
        entry.userId = state.user.id;
        entry.spentDate = today.addDays(-day).toString(Qt::ISODate);
        entry.client = assignment.client;
        entry.project = assignment.project;
        entry.task = task.task;
        // Hours run from 0.25 to 3.0 in quarter-hour steps and repeat every 12 entries.
        entry.hoursBeforeRun = 0.25 * (1 + e % 12);
        // Three entries in four get notes; every entry whose index is a multiple of 4 has none.
        if (e % 4 != 0)
            entry.notes = QStringLiteral("Worked through the list for %1, part %2").arg(assignment.project.name).arg(e);
        // Clamping to now keeps today's later entries from being dated in the future.
        entry.createdAt = std::min(made, now);
        entry.updatedAt = entry.createdAt;
        state.entries.append(entry);
    }
    // One above the highest entry id written (100,000 + entries).
    state.lastId = 100'001 + entries;
    return state;
}

// A missing section leaves the header's defaults in place (user, company) or the list empty.
// Values read here override those defaults field by field.
FakeState FakeState::fromSeed(const QByteArray& json)
{
    const JsonReader seed = JsonReader::fromBytes(json);
    FakeState state;
    if (const auto user = seed.optionalNested(QStringLiteral("user"))) {
        state.user.id = user->integer(QStringLiteral("id"));
        state.user.firstName = user->string(QStringLiteral("first_name"));
        state.user.lastName = user->string(QStringLiteral("last_name"));
        state.user.email = user->string(QStringLiteral("email"));
        state.user.timezone = user->optionalString(QStringLiteral("timezone"));
    }
    if (const auto company = seed.optionalNested(QStringLiteral("company"))) {
        state.company.name = company->string(QStringLiteral("name"));
        state.company.weekStartDay = company->optionalString(QStringLiteral("week_start_day"));
        state.company.wantsTimestampTimers = company->optionalBoolean(QStringLiteral("wants_timestamp_timers"));
    }
    if (seed.contains(QStringLiteral("clients"))) {
        for (const JsonReader& client : seed.nestedList(QStringLiteral("clients")))
            state.clients.append(refOf(client));
    }
    if (seed.contains(QStringLiteral("project_assignments"))) {
        for (const JsonReader& item : seed.nestedList(QStringLiteral("project_assignments"))) {
            FakeAssignment assignment;
            assignment.id = item.integer(QStringLiteral("id"));
            // Assignments and task rows count as active, and task rows as billable, unless the
            // seed says otherwise.
            assignment.isActive = item.optionalBoolean(QStringLiteral("is_active")).value_or(true);
            const JsonReader project = item.nested(QStringLiteral("project"));
            assignment.project = refOf(project);
            assignment.code = project.optionalString(QStringLiteral("code"));
            assignment.client = refOf(item.nested(QStringLiteral("client")));
            for (const JsonReader& task : item.nestedList(QStringLiteral("task_assignments"))) {
                assignment.tasks.append(
                    { task.integer(QStringLiteral("id")), refOf(task.nested(QStringLiteral("task"))),
                        task.optionalBoolean(QStringLiteral("billable")).value_or(true),
                        task.optionalBoolean(QStringLiteral("is_active")).value_or(true) });
            }
            state.assignments.append(assignment);
            // A client named only inside an assignment is added to `clients`, once, so client
            // lookups find it.
            if (!state.client(assignment.client.id))
                state.clients.append(assignment.client);
        }
    }
    if (seed.contains(QStringLiteral("time_entries"))) {
        for (const JsonReader& item : seed.nestedList(QStringLiteral("time_entries"))) {
            FakeEntry entry;
            entry.id = item.integer(QStringLiteral("id"));
            // Every seeded entry belongs to the first user.
            entry.userId = state.user.id;
            entry.spentDate = item.string(QStringLiteral("spent_date"));
            entry.client = refOf(item.nested(QStringLiteral("client")));
            entry.project = refOf(item.nested(QStringLiteral("project")));
            entry.task = refOf(item.nested(QStringLiteral("task")));
            entry.hoursBeforeRun = item.number(QStringLiteral("hours"));
            entry.notes = item.optionalString(QStringLiteral("notes"));
            entry.isLocked = item.optionalBoolean(QStringLiteral("is_locked")).value_or(false);
            // A present timer_started_at makes the entry running (see isRunning).
            entry.timerStartedAt = item.optionalInstant(QStringLiteral("timer_started_at"), Iso8601::Fraction::Allowed);
            // Without a created_at, the entry is dated at the moment of loading, and updatedAt is
            // set to match.
            entry.createdAt = item.optionalInstant(QStringLiteral("created_at"), Iso8601::Fraction::Allowed)
                                  .value_or(QDateTime::currentDateTimeUtc());
            entry.updatedAt = entry.createdAt;
            state.entries.append(entry);
            // lastId tracks the highest entry id so far; assignment and client ids are folded in
            // after the sections are read.
            state.lastId = std::max(state.lastId, entry.id);
        }
    }
    if (seed.contains(QStringLiteral("access_tokens"))) {
        // Seeded tokens never expire and open the first user's account (userId 0). A repeated
        // token string replaces the earlier one.
        for (const JsonReader& token : seed.nestedList(QStringLiteral("access_tokens")))
            state.accessTokens.insert(
                token.string(QStringLiteral("token")), { token.stringList(QStringLiteral("scopes")), std::nullopt });
    }
    // New entries and clients get ids above every seeded one.
    for (const FakeAssignment& assignment : std::as_const(state.assignments))
        state.lastId = std::max(state.lastId, assignment.id);
    for (const FakeRef& client : std::as_const(state.clients))
        state.lastId = std::max(state.lastId, client.id);
    return state;
}

} // namespace quillmoor::test
