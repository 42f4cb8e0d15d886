/*
 * Saves and restores queued entry operations as JSON. An Op carries its id, its target entry, an
 * OpAction and retry bookkeeping. Op::write emits it through JsonWriter with the action and the
 * optional sent record nested inside. Op::fromJson rebuilds it from a JsonReader and throws
 * JsonError on unknown or malformed parts. The writer and the reader share the two name tables
 * below, so a name changed there changes the stored format in both directions.
 */
#include "Core/Op.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"
#include "Core/Uuid.h"

#include <array>
#include <string>

namespace quillmoor {

namespace {

struct FieldName {
    EntryField field;
    QStringView raw;
};

// The name stored for each listed EntryField in an update's "fields" list; rawValue and
// entryFieldFromRaw search this table in opposite directions.
constexpr std::array<FieldName, 5> fieldNames { {
    { EntryField::Project, u"project" },
    { EntryField::Task, u"task" },
    { EntryField::Date, u"date" },
    { EntryField::Notes, u"notes" },
    { EntryField::Hours, u"hours" },
} };

// Index order matches the cases of fromJson's switch: create 0, update 1, delete 2, restart 3,
// stop 4.
constexpr std::array<QStringView, 5> caseNames { u"create", u"update", u"delete", u"restart", u"stop" };

} // namespace

QString rawValue(EntryField field)
{
    for (const auto& name : fieldNames) {
        if (name.field == field)
            return name.raw.toString();
    }
    // Reached only for an EntryField that has no row in fieldNames.
    Q_UNREACHABLE();
}

std::optional<EntryField> entryFieldFromRaw(QStringView raw)
{
    for (const auto& name : fieldNames) {
        if (raw.size() == name.raw.size() && raw == name.raw)
            return name.field;
    }
    return std::nullopt;
}

void OpAction::write(JsonWriter& json) const
{
    json.beginObject();
    // The action becomes an object with exactly one key naming its case, such as
    // {"update":{"fields":["notes","hours"]}}; delete, restart and stop carry an empty object.
    std::visit(
        [&json](const auto& action) {
            using Case = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Case, Create>) {
                json.key(u"create")
                    .beginObject()
                    .member(u"key", action.key)
                    .member(u"running", action.running)
                    .endObject();
            } else if constexpr (std::is_same_v<Case, Update>) {
                json.key(u"update").beginObject().key(u"fields").beginArray();
                for (const EntryField field : action.fields)
                    json.value(rawValue(field));
                json.endArray().endObject();
            } else if constexpr (std::is_same_v<Case, Delete>) {
                json.key(u"delete").beginObject().endObject();
            } else if constexpr (std::is_same_v<Case, Restart>) {
                json.key(u"restart").beginObject().endObject();
            } else {
                json.key(u"stop").beginObject().endObject();
            }
        },
        value);
    json.endObject();
}

OpAction OpAction::fromJson(const JsonReader& reader)
{
    // Every queued operation of the state file is read here: the names are used in place.
    std::size_t found = caseNames.size();
    // `found` starts at 5, meaning none. The first case key sets its index and a second one sets
    // 6, so {"delete":{},"stop":{}} goes 2 then 6, and both 5 and 6 throw. Keys outside caseNames
    // are ignored.
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        if (!reader.has(caseNames[i]))
            continue;
        if (found != caseNames.size())
            found = caseNames.size() + 1;
        else
            found = i;
    }
    if (found >= caseNames.size())
        throw JsonError(QStringLiteral("Invalid number of keys found, expected one."));

    // fromRawData wraps the static literal without copying it; the nested reader then holds the
    // object under that case name.
    const QString caseName = QString::fromRawData(caseNames[found].data(), caseNames[found].size());
    const JsonReader values = reader.nested(caseName);
    switch (found) {
    case 0:
        return create(values.string(QStringLiteral("key")), values.boolean(QStringLiteral("running")));
    case 1: {
        const QStringList raws = values.stringList(QStringLiteral("fields"));
        QList<EntryField> fields;
        fields.reserve(raws.size());
        for (const QString& raw : raws) {
            const auto field = entryFieldFromRaw(raw);
            // An unknown field name rejects the whole operation and names the path of the list;
            // duplicate names are kept as listed.
            if (!field)
                throw JsonError(
                    QStringLiteral("%1: unknown entry field \"%2\"").arg(values.pathOf(QStringLiteral("fields")), raw));
            fields.append(*field);
        }
        return update(std::move(fields));
    }
    case 2:
        return remove();
    case 3:
        return restart();
    default:
        return stop();
    }
}

Op Op::make(qint64 entryId, OpAction action, const QDateTime& now)
{
    // Starts with a fresh UUID id, no attempts, notBefore and createdAt both set to now, and not
    // in flight; signIn and sent stay empty.
    return Op { newUuidText(), entryId, std::move(action), 0, now, now, false };
}

namespace {

void writeSent(JsonWriter& json, const OpSent& sent)
{
    json.beginObject()
        .member(u"firstAt", Iso8601::formatWholeSeconds(sent.firstAt))
        .member(u"unanswered", sent.unanswered);
    // lastAt, the entry snapshot and its seconds are written only when present, and sentFrom reads
    // each with an optional getter, so an absent key means empty.
    if (sent.lastAt)
        json.member(u"lastAt", Iso8601::formatWholeSeconds(*sent.lastAt));
    if (sent.entry) {
        const SentEntry& entry = *sent.entry;
        json.key(u"entry")
            .beginObject()
            .member(u"projectId", entry.projectId)
            .member(u"taskId", entry.taskId)
            .member(u"spentDate", entry.spentDate)
            .member(u"notes", entry.notes);
        if (entry.seconds)
            json.member(u"seconds", *entry.seconds);
        json.endObject();
    }
    json.endObject();
}

OpSent sentFrom(const JsonReader& reader)
{
    // Members in declaration order: firstAt, unanswered, entry (empty until the block below fills
    // it), lastAt.
    OpSent sent { reader.instant(QStringLiteral("firstAt"), Iso8601::Fraction::Refused),
        reader.boolean(QStringLiteral("unanswered")), std::nullopt,
        reader.optionalInstant(QStringLiteral("lastAt"), Iso8601::Fraction::Refused) };
    if (const auto entry = reader.optionalNested(QStringLiteral("entry"))) {
        sent.entry = SentEntry {
            entry->integer(QStringLiteral("projectId")),
            entry->integer(QStringLiteral("taskId")),
            entry->string(QStringLiteral("spentDate")),
            entry->string(QStringLiteral("notes")),
            entry->optionalInteger(QStringLiteral("seconds")),
        };
    }
    return sent;
}

} // namespace

void Op::write(JsonWriter& json) const
{
    json.beginObject().member(u"id", id).member(u"entryId", entryId);
    json.key(u"action");
    action.write(json);
    json.member(u"attempts", attempts)
        .member(u"notBefore", Iso8601::formatWholeSeconds(notBefore))
        .member(u"createdAt", Iso8601::formatWholeSeconds(createdAt))
        .member(u"inflight", inflight);
    // signIn and sent are omitted when empty, matching the optional reads in fromJson.
    if (signIn)
        json.member(u"signIn", *signIn);
    if (sent) {
        json.key(u"sent");
        writeSent(json, *sent);
    }
    json.endObject();
}

Op Op::fromJson(const JsonReader& reader)
{
    const std::optional<JsonReader> sent = reader.optionalNested(QStringLiteral("sent"));
    // The items of a braced list are evaluated left to right, so among them the first key that
    // fails, in this order, is the one reported.
    return Op {
        reader.string(QStringLiteral("id")),
        reader.integer(QStringLiteral("entryId")),
        OpAction::fromJson(reader.nested(QStringLiteral("action"))),
        reader.integer(QStringLiteral("attempts")),
        reader.instant(QStringLiteral("notBefore"), Iso8601::Fraction::Refused),
        reader.instant(QStringLiteral("createdAt"), Iso8601::Fraction::Refused),
        reader.boolean(QStringLiteral("inflight")),
        reader.optionalString(QStringLiteral("signIn")),
        sent ? std::optional(sentFrom(*sent)) : std::nullopt,
    };
}

} // namespace quillmoor
