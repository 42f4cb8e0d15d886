/*
 * Turns PersistedState into the state file's JSON and back through JsonWriter and JsonReader, with
 * one writer and one reader per nested type (profile, account, catalog, entry, set-aside). toJson
 * emits keys in a fixed order and leaves out absent optionals and an empty set-aside list.
 * fromJson reads the same keys, requiring the rest. Instants are written in whole seconds and read
 * with Fraction::Refused, so the two sides agree on one form. Ops serialize themselves through
 * Op::write and Op::fromJson.
 */
#include "App/PersistedState.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

namespace quillmoor {

namespace {

using Iso8601::Fraction;

// An absent value writes no key at all, not a null; the readers pair this with optionalString and
// optionalInstant, which accept the missing key.
void writeOptional(JsonWriter& json, QStringView key, const std::optional<QString>& value)
{
    if (value)
        json.member(key, *value);
}

void writeOptional(JsonWriter& json, QStringView key, const std::optional<QDateTime>& value)
{
    if (value)
        json.member(key, Iso8601::formatWholeSeconds(*value));
}

void write(JsonWriter& json, const Profile& profile)
{
    json.beginObject()
        .member(u"userId", profile.userId)
        .member(u"firstName", profile.firstName)
        .member(u"lastName", profile.lastName)
        .member(u"email", profile.email);
    writeOptional(json, u"timezone", profile.timezone);
    json.endObject();
}

Profile profileFrom(const JsonReader& json)
{
    // The initializer is positional, so its order must match Profile's fields; swapping two string
    // fields there would silently misassign names and email here.
    return Profile {
        json.integer(QStringLiteral("userId")),
        json.string(QStringLiteral("firstName")),
        json.string(QStringLiteral("lastName")),
        json.string(QStringLiteral("email")),
        json.optionalString(QStringLiteral("timezone")),
    };
}

void write(JsonWriter& json, const AccountInfo& account)
{
    json.beginObject()
        .member(u"name", account.name)
        .member(u"weekStartDay", account.weekStartDay)
        .member(u"wantsTimestampTimers", account.wantsTimestampTimers)
        .endObject();
}

AccountInfo accountFrom(const JsonReader& json)
{
    return AccountInfo {
        json.string(QStringLiteral("name")),
        json.string(QStringLiteral("weekStartDay")),
        json.boolean(QStringLiteral("wantsTimestampTimers")),
    };
}

void write(JsonWriter& json, const Catalog& catalog)
{
    // The catalog is an object holding a "projects" array, and each project nests its own "tasks"
    // array; catalogFrom expects exactly this shape.
    json.beginObject().key(u"projects").beginArray();
    for (const CatalogProject& project : catalog.projects) {
        json.beginObject().member(u"id", project.id).member(u"name", project.name);
        writeOptional(json, u"code", project.code);
        json.member(u"clientId", project.clientId).member(u"clientName", project.clientName).key(u"tasks").beginArray();
        for (const CatalogTask& task : project.tasks)
            json.beginObject()
                .member(u"id", task.id)
                .member(u"name", task.name)
                .member(u"billable", task.billable)
                .endObject();
        json.endArray().endObject();
    }
    json.endArray().endObject();
}

Catalog catalogFrom(const JsonReader& json)
{
    Catalog catalog;
    for (const JsonReader& project : json.nestedList(QStringLiteral("projects"))) {
        // The empty braces start the task list empty; the loop below fills it from the nested
        // "tasks" array.
        CatalogProject read {
            project.integer(QStringLiteral("id")),
            project.string(QStringLiteral("name")),
            project.optionalString(QStringLiteral("code")),
            project.integer(QStringLiteral("clientId")),
            project.string(QStringLiteral("clientName")),
            {},
        };
        for (const JsonReader& task : project.nestedList(QStringLiteral("tasks"))) {
            read.tasks.append(CatalogTask {
                task.integer(QStringLiteral("id")),
                task.string(QStringLiteral("name")),
                task.boolean(QStringLiteral("billable")),
            });
        }
        // The project is moved in, sparing a copy of its task list.
        catalog.projects.append(std::move(read));
    }
    return catalog;
}

void write(JsonWriter& json, const LocalEntry& entry)
{
    json.beginObject()
        .member(u"key", entry.key)
        .member(u"id", entry.id)
        .member(u"spentDate", entry.spentDate)
        .member(u"projectId", entry.projectId)
        .member(u"projectName", entry.projectName)
        .member(u"clientId", entry.clientId)
        .member(u"clientName", entry.clientName)
        .member(u"taskId", entry.taskId)
        .member(u"taskName", entry.taskName)
        .member(u"notes", entry.notes)
        .member(u"seconds", entry.seconds);
    writeOptional(json, u"runningSince", entry.runningSince);
    writeOptional(json, u"segmentStart", entry.segmentStart);
    // createdAt is always written, unlike the two running instants, because entryFrom reads it as
    // required.
    json.member(u"isLocked", entry.isLocked).member(u"createdAt", Iso8601::formatWholeSeconds(entry.createdAt));
    writeOptional(json, u"error", entry.error);
    json.endObject();
}

LocalEntry entryFrom(const JsonReader& json)
{
    // Positional like profileFrom: the order must follow LocalEntry's fields, and several
    // neighbours share a type, so a mismatch compiles and misreads.
    return LocalEntry {
        json.string(QStringLiteral("key")),
        json.integer(QStringLiteral("id")),
        json.string(QStringLiteral("spentDate")),
        json.integer(QStringLiteral("projectId")),
        json.string(QStringLiteral("projectName")),
        json.integer(QStringLiteral("clientId")),
        json.string(QStringLiteral("clientName")),
        json.integer(QStringLiteral("taskId")),
        json.string(QStringLiteral("taskName")),
        json.string(QStringLiteral("notes")),
        json.integer(QStringLiteral("seconds")),
        json.optionalInstant(QStringLiteral("runningSince"), Fraction::Refused),
        json.optionalInstant(QStringLiteral("segmentStart"), Fraction::Refused),
        json.boolean(QStringLiteral("isLocked")),
        json.instant(QStringLiteral("createdAt"), Fraction::Refused),
        json.optionalString(QStringLiteral("error")),
    };
}

// A set-aside block stores its owner as a full profile, then its entries and queue in the same
// form as the top-level ones, so one reader serves both.
void write(JsonWriter& json, const PersistedState::SetAside& aside)
{
    json.beginObject().key(u"owner");
    write(json, aside.owner);
    json.key(u"entries").beginArray();
    for (const LocalEntry& entry : aside.entries)
        write(json, entry);
    json.endArray().key(u"queue").beginArray();
    for (const Op& op : aside.queue)
        op.write(json);
    json.endArray().endObject();
}

PersistedState::SetAside setAsideFrom(const JsonReader& json)
{
    PersistedState::SetAside aside;
    aside.owner = profileFrom(json.nested(QStringLiteral("owner")));
    for (const JsonReader& entry : json.nestedList(QStringLiteral("entries")))
        aside.entries.append(entryFrom(entry));
    for (const JsonReader& op : json.nestedList(QStringLiteral("queue")))
        aside.queue.append(Op::fromJson(op));
    return aside;
}

} // namespace

// These public wrappers let the journal write and read changed entries in exactly the snapshot's
// entry form.
void PersistedState::writeEntry(JsonWriter& json, const LocalEntry& entry)
{
    write(json, entry);
}

LocalEntry PersistedState::entryFromJson(const JsonReader& json)
{
    return entryFrom(json);
}

QByteArray PersistedState::toJson(std::optional<qint64> journal) const
{
    JsonWriter json;
    json.beginObject();
    if (profile) {
        json.key(u"profile");
        write(json, *profile);
    }
    if (account) {
        json.key(u"account");
        write(json, *account);
    }
    json.key(u"catalog");
    write(json, catalog);
    json.key(u"entries").beginArray();
    for (const LocalEntry& entry : entries)
        write(json, entry);
    json.endArray().key(u"queue").beginArray();
    for (const Op& op : queue)
        op.write(json);
    // savedAt is written on every save and read back as required, so a file without it fails to
    // load.
    json.endArray().member(u"savedAt", Iso8601::formatWholeSeconds(savedAt));
    // Left out when empty, so the file keeps its usual form.
    if (!setAside.isEmpty()) {
        json.key(u"setAside").beginArray();
        for (const SetAside& aside : setAside)
            write(json, aside);
        json.endArray();
    }
    // Both keys appear only when set, so a state with no unnamed sign-in and no journal matches a
    // file written without them.
    writeOptional(json, u"unnamedSignIn", unnamedSignIn);
    if (journal)
        json.member(u"journal", *journal);
    json.endObject();
    return json.take();
}

PersistedState PersistedState::fromJson(const QByteArray& json, std::optional<qint64>* journal)
{
    const JsonReader reader = JsonReader::fromBytes(json);
    // The journal is read before anything else, so when a later part throws, the caller's
    // out-parameter has already been assigned.
    if (journal)
        *journal = reader.optionalInteger(QStringLiteral("journal"));
    PersistedState state;
    if (const auto profile = reader.optionalNested(QStringLiteral("profile")))
        state.profile = profileFrom(*profile);
    if (const auto account = reader.optionalNested(QStringLiteral("account")))
        state.account = accountFrom(*account);
    // The catalog, entries, queue and savedAt are required; profile and account are read only when
    // their keys exist.
    state.catalog = catalogFrom(reader.nested(QStringLiteral("catalog")));
    const QList<JsonReader> entries = reader.nestedList(QStringLiteral("entries"));
    // Reserving by the parsed list's size avoids regrowth while appending, for example one
    // allocation for 300 entries.
    state.entries.reserve(entries.size());
    for (const JsonReader& entry : entries)
        state.entries.append(entryFrom(entry));
    const QList<JsonReader> queue = reader.nestedList(QStringLiteral("queue"));
    state.queue.reserve(queue.size());
    for (const JsonReader& op : queue)
        state.queue.append(Op::fromJson(op));
    state.savedAt = reader.instant(QStringLiteral("savedAt"), Fraction::Refused);
    // The contains check matters because toJson omits setAside when empty, and a strict nestedList
    // on a missing key would make such files unreadable.
    if (reader.contains(QStringLiteral("setAside"))) {
        for (const JsonReader& aside : reader.nestedList(QStringLiteral("setAside")))
            state.setAside.append(setAsideFrom(aside));
    }
    state.unnamedSignIn = reader.optionalString(QStringLiteral("unnamedSignIn"));
    return state;
}

} // namespace quillmoor
