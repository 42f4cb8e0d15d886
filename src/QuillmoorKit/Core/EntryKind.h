#pragma once

#include <QString>

#include <optional>

namespace quillmoor {

// What a quick-add entry becomes: a stopped entry with a duration, or a running timer.
enum class EntryKind { Log, Start };

// "log" or "start".
QString rawValue(EntryKind kind);
std::optional<EntryKind> entryKindFromRaw(const QString& raw);

} // namespace quillmoor
