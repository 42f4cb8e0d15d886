#pragma once

#include <QDateTime>

#include <optional>

// The arithmetic of running timers. A running entry is described by its virtual start: now minus
// all of its time, earlier runs included.
namespace quillmoor::TimerMath {

// The entry's time in whole seconds at `now`: `seconds` for a stopped entry, otherwise the whole
// seconds since `runningSince` (floored, never negative; a start in the future gives 0).
qint64 elapsed(qint64 seconds, const std::optional<QDateTime>& runningSince, const QDateTime& now);

// The virtual start to keep when an entry is rebuilt from the server's copy: the local one while
// the server's start stays within 36 s of it, otherwise the server's (absent when the server's
// entry does not run).
std::optional<QDateTime> reconcile(const std::optional<QDateTime>& local, const std::optional<QDateTime>& server);

// Whole seconds from `from` to `to`, floored toward minus infinity.
qint64 flooredSeconds(const QDateTime& from, const QDateTime& to);

} // namespace quillmoor::TimerMath
