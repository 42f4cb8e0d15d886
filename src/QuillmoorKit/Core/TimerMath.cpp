#include "Core/TimerMath.h"

#include <algorithm>

namespace quillmoor::TimerMath {

namespace {

// How far the server's start may move before it replaces ours: the server keeps whole seconds
// and its clock drifts a little against ours, which must not make the timer jump.
constexpr qint64 toleranceMs = 36'000;

} // namespace

qint64 flooredSeconds(const QDateTime& from, const QDateTime& to)
{
    const qint64 ms = from.msecsTo(to);
    qint64 seconds = ms / 1000;
    if (ms % 1000 < 0)
        --seconds;
    return seconds;
}

qint64 elapsed(qint64 seconds, const std::optional<QDateTime>& runningSince, const QDateTime& now)
{
    if (!runningSince)
        return seconds;
    return std::max<qint64>(0, flooredSeconds(*runningSince, now));
}

std::optional<QDateTime> reconcile(const std::optional<QDateTime>& local, const std::optional<QDateTime>& server)
{
    if (!local || !server)
        return server;
    const qint64 difference = local->msecsTo(*server);
    return (difference >= -toleranceMs && difference <= toleranceMs) ? local : server;
}

} // namespace quillmoor::TimerMath
