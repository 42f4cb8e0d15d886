/*
 * Writes and reads the journal lines that carry a PersistedState from one save to the next. On the
 * writing side, between finds a splice for the entries and one for the queue and notes whether any
 * other field changed; line serializes that with the new savedAt, and advance brings the caller's
 * saved copy to the same state. On the reading side, replay skips to the mark naming the file's
 * generation and hands each later line to applyChange. applyChange parses every part of a line
 * before it touches the state.
 */
#include "App/StateJournal.h"

#include "Core/Iso8601.h"
#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

#include <algorithm>

namespace quillmoor {

namespace {

using StateJournal::Splice;
using StateJournal::spliceBetween;

// `list` turned into `to` by `splice`, the items put copied one by one.
template <typename T> void spliceIn(QList<T>& list, const Splice& splice, const QList<T>& to)
{
    // Positions that are both dropped and put are assigned in place, so only the difference
    // between drop and put shifts the list. Example: at 2, drop 3, put 1 overwrites index 2 from
    // `to` and then removes two items starting at index 3.
    const qsizetype overwritten = std::min(splice.drop, splice.put);
    for (qsizetype i = 0; i < overwritten; ++i)
        list[splice.at + i] = to.at(splice.at + i);
    const qsizetype end = splice.at + overwritten;
    if (splice.drop > overwritten) {
        list.remove(end, splice.drop - overwritten);
    } else if (splice.put > overwritten) {
        // Example: at 4, drop 0, put 3 gives end 4. Three copies of to[4] are inserted at 4, and
        // then indexes 5 and 6 are overwritten from `to`.
        list.insert(end, splice.put - overwritten, to.at(end));
        for (qsizetype i = end + 1; i < splice.at + splice.put; ++i)
            list[i] = to.at(i);
    }
}

template <typename T, typename Write>
void writeSplice(JsonWriter& json, QStringView key, const Splice& splice, const QList<T>& to, Write write)
{
    // Only the put items are written, read from `to` starting at `at`. The reader takes their
    // count from the length of the array.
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
    // Checked against the list as it is now, before anything is applied. The test `drop > size -
    // at` avoids adding at and drop. Example: for a list of 5, at 3 with drop 3 is refused,
    // because 3 > 5 - 3.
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
    // Moves the items that were read into the list, in the same three steps as spliceIn.
    const qsizetype overwritten = std::min(splice.drop, splice.put.size());
    for (qsizetype i = 0; i < overwritten; ++i)
        list[splice.at + i] = std::move(splice.put[i]);
    const qsizetype end = splice.at + overwritten;
    if (splice.drop > overwritten) {
        list.remove(end, splice.drop - overwritten);
    } else if (splice.put.size() > overwritten) {
        // Room made in one move, filled with copies of the first newcomer, then overwritten.
        list.insert(end, splice.put.size() - overwritten, splice.put[overwritten]);
        // Index `overwritten` of put already sits in place as the inserted copy. Example: at 2,
        // drop 1, put 3 moves put[0] to index 2, inserts two copies of put[1] at index 3, and then
        // moves put[2] to index 4.
        for (qsizetype i = overwritten + 1; i < splice.put.size(); ++i)
            list[splice.at + i] = std::move(splice.put[i]);
    }
}

void writeOp(JsonWriter& json, const Op& op)
{
    op.write(json);
}

// Everything a line records apart from the lists (and savedAt, which every line carries).
PersistedState othersOf(const PersistedState& state)
{
    // savedAt stays in the copy; sameOthers evens it out before comparing.
    PersistedState others = state;
    others.entries = {};
    others.queue = {};
    return others;
}

bool sameOthers(const PersistedState& from, const PersistedState& to)
{
    PersistedState others = othersOf(from);
    // savedAt changes on every save, so it is made equal here. A new savedAt on its own therefore
    // never sets Change::others.
    others.savedAt = to.savedAt;
    return others == othersOf(to);
}

// Marks are written with their generation first: a reader looking for one parses no other line.
constexpr QByteArrayView markStart = R"({"generation":)";

void applyChange(PersistedState& state, const JsonReader& line)
{
    // In the file's form, read by the file's reader: a field the file gains is carried as well.
    std::optional<PersistedState> others;
    if (const std::optional<QString> text = line.optionalString(QStringLiteral("others")))
        others = PersistedState::fromJson(text->toUtf8());
    auto entries = readSplice(line, QStringLiteral("entries"), state.entries, &PersistedState::entryFromJson);
    auto queue = readSplice(line, QStringLiteral("queue"), state.queue, &Op::fromJson);
    const QDateTime savedAt = line.instant(QStringLiteral("savedAt"), Iso8601::Fraction::Refused);
    // This step comes only after every part of the line has parsed. The new other fields take
    // over, the current lists are moved into them, and the splices, already checked against those
    // same lists, then apply.
    if (others) {
        others->entries = std::move(state.entries);
        others->queue = std::move(state.queue);
        state = std::move(*others);
    }
    if (entries)
        applySplice(state.entries, std::move(*entries));
    if (queue)
        applySplice(state.queue, std::move(*queue));
    state.savedAt = savedAt;
}

} // namespace

QByteArray StateJournal::mark(qint64 generation, qint64 number)
{
    JsonWriter json;
    // The mark carries its own number, so the numbered lines after it go on from it.
    json.beginObject().member(u"generation", generation).member(u"line", number).endObject();
    return json.take();
}

StateJournal::Change StateJournal::between(
    const PersistedState& from, const PersistedState& to, std::optional<Unchanged> entries)
{
    Change change;
    change.others = !sameOthers(from, to);
    // A claim that does not fit both lists is no help: they are compared whole.
    const qsizetype shorter = std::min(from.entries.size(), to.entries.size());
    // Negative counts, or front and back that overlap in the shorter list, fall back to a full
    // comparison.
    if (entries && entries->front >= 0 && entries->back >= 0 && entries->front + entries->back <= shorter)
        change.entries = spliceBetween(from.entries, to.entries, *entries);
    else
        change.entries = spliceBetween(from.entries, to.entries);
    // The queue has no hint, so it is always compared from both ends.
    change.queue = spliceBetween(from.queue, to.queue);
    return change;
}

QByteArray StateJournal::line(const Change& change, const PersistedState& to, qint64 number)
{
    JsonWriter json;
    json.beginObject().member(u"line", number);
    if (change.others)
        json.member(u"others", QString::fromUtf8(othersOf(to).toJson()));
    if (change.entries)
        writeSplice(json, u"entries", *change.entries, to.entries, &PersistedState::writeEntry);
    if (change.queue)
        writeSplice(json, u"queue", *change.queue, to.queue, &writeOp);
    // Only whole seconds are written, and applyChange reads the value with fractions refused.
    json.member(u"savedAt", Iso8601::formatWholeSeconds(to.savedAt)).endObject();
    return json.take();
}

QByteArray StateJournal::change(const PersistedState& from, const PersistedState& to, qint64 number)
{
    return line(between(from, to), to, number);
}

void StateJournal::advance(PersistedState& saved, const PersistedState& to, const Change& change)
{
    // Does the same as applyChange, but takes its items from `to` instead of parsing them.
    if (change.others) {
        PersistedState next = othersOf(to);
        next.entries = std::move(saved.entries);
        next.queue = std::move(saved.queue);
        saved = std::move(next);
    }
    if (change.entries)
        spliceIn(saved.entries, *change.entries, to.entries);
    if (change.queue)
        spliceIn(saved.queue, *change.queue, to.queue);
    saved.savedAt = to.savedAt;
}

void StateJournal::apply(PersistedState& state, QByteArrayView line)
{
    applyChange(state, JsonReader::fromBytes(line));
}

StateJournal::Replay StateJournal::replay(PersistedState& state, qint64 generation, QByteArrayView journal)
{
    Replay replay;
    // The index just past the last line break. A trailing fragment without one is never read, and
    // a journal with no line break reads as nothing.
    const qsizetype whole = journal.lastIndexOf('\n') + 1;
    // The lines before the mark are in the file already: only marks are read among them.
    qsizetype start = 0;
    // Stops at the first mark whose generation matches, leaving `start` just past it. Marks of
    // other generations, and lines with the mark prefix that fail to parse, are passed over.
    while (start < whole && !replay.continues) {
        const qsizetype end = journal.indexOf('\n', start);
        const QByteArrayView line = journal.sliced(start, end - start);
        start = end + 1;
        if (!line.startsWith(markStart))
            continue;
        try {
            const JsonReader mark = JsonReader::fromBytes(line);
            if (mark.integer(QStringLiteral("generation")) != generation)
                continue;
            replay.continues = true;
            // A journal written before lines were numbered has no number in its first line.
            if (const std::optional<qint64> number = mark.optionalInteger(QStringLiteral("line")))
                replay.next = *number + 1;
        } catch (const JsonError&) {
        }
    }
    if (!replay.continues)
        return replay;
    // Both base and end begin just past the matching mark.
    replay.base = replay.end = start;
    while (replay.end < whole) {
        const qsizetype end = journal.indexOf('\n', replay.end);
        try {
            const JsonReader line = JsonReader::fromBytes(journal.sliced(replay.end, end - replay.end));
            // The line's number is compared as an optional, so a numbered journal is also stopped
            // by a line that has no number at all.
            if (replay.next && line.optionalInteger(QStringLiteral("line")) != replay.next) {
                replay.stop = "holds a line repeated or out of its order";
                return replay;
            }
            // A mark of a file begun later changes nothing here.
            if (!line.has(u"generation")) {
                applyChange(state, line);
                ++replay.changes;
            }
        } catch (const JsonError&) {
            replay.stop = "holds a line that is no change of the state";
            return replay;
        }
        // Both `next` and `end` advance only after a line has been accepted. On a stop, they still
        // describe the last good line.
        if (replay.next)
            ++*replay.next;
        replay.end = end + 1;
    }
    return replay;
}

} // namespace quillmoor
