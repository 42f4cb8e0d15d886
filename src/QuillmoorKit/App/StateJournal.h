#pragma once

#include "App/PersistedState.h"
#include "App/StateStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <optional>

namespace quillmoor {

class JsonReader;

// The journal that continues a state file's snapshot: one line per save, each the difference from
// the state before it, so that a save costs about what changed rather than the whole state.
//
// A line records the entries and the queue as splices (at a position, so many items dropped and
// these put in their place: the usual changes, a head removed, a tail appended or one item
// changed, are one small splice) and the new savedAt; when anything else changed, it also carries
// every other field in the file's own form.
//
// Lines are numbered in the order written: a line repeated or out of its place ends the reading
// there, like a line that is no change of the state. A mark line names a snapshot: the lines before
// it are in the file of that generation, so that lines a later file already holds are never applied
// to it. The first line is such a mark; another comes where a new file began to be written while
// the journal went on.
namespace StateJournal {

QByteArray mark(qint64 generation, qint64 number);

// A list after a change: the one before with `drop` items at `at` replaced by the `put` items of
// the new one from `at` on.
struct Splice {
    qsizetype at = 0;
    qsizetype drop = 0;
    qsizetype put = 0;

    bool operator==(const Splice&) const = default;
};

// The entries known to be as they were: the first `front` and the last `back` of them, as the
// model tells its store.
using Unchanged = EntryChanges;

// The splice that turns `from` into `to`, none when they are equal. The items `known` names at
// either end are taken as equal; the others are compared from each end inward. Lists that share
// their data (passed on unchanged) are not looked into.
template <typename T>
std::optional<Splice> spliceBetween(const QList<T>& from, const QList<T>& to, Unchanged known = {})
{
    if (from.constData() == to.constData() && from.size() == to.size())
        return std::nullopt;
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype front = known.front;
    while (front < shorter - known.back && from.at(front) == to.at(front))
        ++front;
    qsizetype back = known.back;
    while (back < shorter - front && from.at(from.size() - 1 - back) == to.at(to.size() - 1 - back))
        ++back;
    const Splice splice { front, from.size() - front - back, to.size() - front - back };
    if (splice.drop == 0 && splice.put == 0)
        return std::nullopt;
    return splice;
}

// What turns one state into another.
struct Change {
    std::optional<Splice> entries;
    std::optional<Splice> queue;
    bool others = false; // a field besides the lists and savedAt
};

// The change from `from` to `to`. With `entries`, the entries it names as unchanged are not
// compared (when they fit both lists), so that finding one changed entry among thousands costs
// about that entry.
Change between(const PersistedState& from, const PersistedState& to, std::optional<Unchanged> entries = std::nullopt);

// The line (without its line break), numbered `number`, that records `change`, which turns a
// state into `to`.
QByteArray line(const Change& change, const PersistedState& to, qint64 number);

// The line that turns `from` into `to`.
QByteArray change(const PersistedState& from, const PersistedState& to, qint64 number);

// Turns `saved` into `to` by `change`, copying only the items the change puts: its lists keep
// their own data rather than sharing `to`'s, so that whoever owns `to` may change an item of its
// lists in place without copying all of them.
void advance(PersistedState& saved, const PersistedState& to, const Change& change);

// Applies one change line to `state`, whole or not at all; throws JsonError when it is no change of it.
void apply(PersistedState& state, QByteArrayView line);

// What a journal holds for the file of one generation.
struct Replay {
    bool continues = false; // a mark names the file's generation
    qsizetype changes = 0; // lines applied
    qsizetype base = 0; // just past that mark: the lines after it are not in the file
    qsizetype end = 0; // just past the last line read whole and in order
    // The number of the line that goes at `end`; absent for a journal whose lines are not
    // numbered (written before they were), which is read in its order without a check.
    std::optional<qint64> next;
    const char* stop = nullptr; // why the reading ended before the last whole line, if it did
};

// Applies to `state`, the file of `generation`, the lines after the mark that names it, up to the
// last whole line (a kill may cut the last one short) or the first that is unreadable, repeated or
// out of order. The lines read before such a line stay applied.
Replay replay(PersistedState& state, qint64 generation, QByteArrayView journal);

} // namespace StateJournal

} // namespace quillmoor
