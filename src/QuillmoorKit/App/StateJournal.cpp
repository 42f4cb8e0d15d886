#include "App/StateJournal.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

#include <algorithm>

namespace quillmoor {

namespace {

// Lists the model passes on unchanged share their data with the last saved copy: no need to look
// at their items.
template <typename T> bool shared(const QList<T>& a, const QList<T>& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// `to` is `from` with `drop` items at `at` replaced by the `put` items of `to` from `at` on.
struct Splice {
    qsizetype at = 0;
    qsizetype drop = 0;
    qsizetype put = 0;
};

template <typename T> std::optional<Splice> spliceBetween(const QList<T>& from, const QList<T>& to)
{
    if (shared(from, to))
        return std::nullopt;
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype front = 0;
    while (front < shorter && from.at(front) == to.at(front))
        ++front;
    if (front == from.size() && front == to.size())
        return std::nullopt;
    qsizetype back = 0;
    while (back < shorter - front && from.at(from.size() - 1 - back) == to.at(to.size() - 1 - back))
        ++back;
    return Splice { front, from.size() - front - back, to.size() - front - back };
}

template <typename T, typename Write>
void writeSplice(JsonWriter& json, QStringView key, const Splice& splice, const QList<T>& to, Write write)
{
    json.key(key).beginObject().member(u"at", qint64(splice.at)).member(u"drop", qint64(splice.drop));
    json.key(u"put").beginArray();
    for (qsizetype i = splice.at; i < splice.at + splice.put; ++i)
        write(json, to.at(i));
    json.endArray().endObject();
}

// Read whole before anything changes, so that a line that fails leaves the state as it was.
template <typename T> struct ReadSplice {
    qsizetype at = 0;
    qsizetype drop = 0;
    QList<T> put;
};

template <typename T, typename Read>
std::optional<ReadSplice<T>> readSplice(const JsonReader& line, const QString& key, const QList<T>& list, Read read)
{
    const std::optional<JsonReader> change = line.optionalNested(key);
    if (!change)
        return std::nullopt;
    const qint64 at = change->integer(QStringLiteral("at"));
    const qint64 drop = change->integer(QStringLiteral("drop"));
    if (at < 0 || drop < 0 || at > list.size() || drop > list.size() - at)
        throw JsonError(QStringLiteral("%1: does not fit a list of %2").arg(line.pathOf(key)).arg(list.size()));
    ReadSplice<T> splice { qsizetype(at), qsizetype(drop), {} };
    const QList<JsonReader> put = change->nestedList(QStringLiteral("put"));
    splice.put.reserve(put.size());
    for (const JsonReader& item : put)
        splice.put.append(read(item));
    return splice;
}

// In place: replacing one item or dropping the head moves nothing else.
template <typename T> void applySplice(QList<T>& list, ReadSplice<T>&& splice)
{
    const qsizetype overwritten = std::min(splice.drop, splice.put.size());
    for (qsizetype i = 0; i < overwritten; ++i)
        list[splice.at + i] = std::move(splice.put[i]);
    const qsizetype end = splice.at + overwritten;
    if (splice.drop > overwritten) {
        list.remove(end, splice.drop - overwritten);
    } else if (splice.put.size() > overwritten) {
        // Room made in one move, filled with copies of the first newcomer, then overwritten.
        list.insert(end, splice.put.size() - overwritten, splice.put[overwritten]);
        for (qsizetype i = overwritten + 1; i < splice.put.size(); ++i)
            list[splice.at + i] = std::move(splice.put[i]);
    }
}

void writeOp(JsonWriter& json, const Op& op)
{
    op.write(json);
}

} // namespace

QByteArray StateJournal::header(qint64 generation)
{
    JsonWriter json;
    json.beginObject().member(u"generation", generation).endObject();
    return json.take();
}

std::optional<qint64> StateJournal::generationOf(QByteArrayView line)
{
    try {
        return JsonReader::fromBytes(line).integer(QStringLiteral("generation"));
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> StateJournal::change(const PersistedState& from, const PersistedState& to)
{
    if (from.profile != to.profile || from.account != to.account || from.catalog.projects != to.catalog.projects
        || from.setAside != to.setAside || from.unnamedSignIn != to.unnamedSignIn)
        return std::nullopt;
    JsonWriter json;
    json.beginObject();
    if (const std::optional<Splice> entries = spliceBetween(from.entries, to.entries))
        writeSplice(json, u"entries", *entries, to.entries, &PersistedState::writeEntry);
    if (const std::optional<Splice> queue = spliceBetween(from.queue, to.queue))
        writeSplice(json, u"queue", *queue, to.queue, &writeOp);
    json.member(u"savedAt", Iso8601::formatWholeSeconds(to.savedAt)).endObject();
    return json.take();
}

void StateJournal::apply(PersistedState& state, QByteArrayView line)
{
    const JsonReader reader = JsonReader::fromBytes(line);
    auto entries = readSplice(reader, QStringLiteral("entries"), state.entries, &PersistedState::entryFromJson);
    auto queue = readSplice(reader, QStringLiteral("queue"), state.queue, &Op::fromJson);
    const QDateTime savedAt = reader.instant(QStringLiteral("savedAt"), Iso8601::Fraction::Refused);
    if (entries)
        applySplice(state.entries, std::move(*entries));
    if (queue)
        applySplice(state.queue, std::move(*queue));
    state.savedAt = savedAt;
}

} // namespace quillmoor
