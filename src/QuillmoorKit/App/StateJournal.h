#pragma once

#include "App/PersistedState.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace quillmoor {

// The journal that continues a state file's snapshot: one line per save, each the difference from
// the state before it, so that a save costs about what changed rather than the whole state.
//
// A line records the entries and the queue as splices (at a position, so many items dropped and
// these put in their place: the usual changes, a head removed, a tail appended or one item
// changed, are one small splice) and the new savedAt. Any other change is left to a new snapshot.
// The first line names the snapshot that the rest continues, so that lines a later snapshot already
// holds are never applied to it.
namespace StateJournal {

QByteArray header(qint64 generation);
// The generation a first line names; absent when it is no header.
std::optional<qint64> generationOf(QByteArrayView line);

// The line (without its line break) that turns `from` into `to`; absent when the change reaches
// beyond the entries, the queue and savedAt.
std::optional<QByteArray> change(const PersistedState& from, const PersistedState& to);

// Applies one line to `state`, whole or not at all; throws JsonError when it is no change of it.
void apply(PersistedState& state, QByteArrayView line);

} // namespace StateJournal

} // namespace quillmoor
