#include "App/AppModel.h"

#include "Core/AwayPeriod.h"
#include "Core/DurationText.h"
#include "Core/IdleMath.h"
#include "Core/KitBundleToken.h"
#include "Core/PairOption.h"

#include <algorithm>

namespace quillmoor {

namespace {

// An absence must cost the running timer at least ten minutes to be worth asking about.
constexpr qint64 leastDroppedSeconds = 600;

} // namespace

// An absence reported by the idle monitor.
void AppModel::handleAway(const AwayPeriod& away)
{
    if (m_state.phase != Phase::Ready || !m_state.canWrite)
        return;
    const std::optional<LocalEntry> current = running();
    if (!current)
        return;
    const std::optional<IdleSplit> split = IdleMath::split(*current, away, m_dependencies.timeZone);
    if (!split || split->droppedSeconds < leastDroppedSeconds)
        return;
    setPendingIdle(IdlePrompt { current->key, away });
    Q_EMIT idlePromptToggled(true);
}

void AppModel::resolveIdle(bool drop)
{
    if (!m_state.pendingIdle)
        return;
    const IdlePrompt prompt = *m_state.pendingIdle;
    setPendingIdle(std::nullopt);
    Q_EMIT idlePromptToggled(false);
    if (!drop)
        return;

    const auto found = std::find_if(m_state.entries.cbegin(), m_state.entries.cend(),
        [&](const LocalEntry& entry) { return entry.key == prompt.entryKey; });
    const std::optional<IdleSplit> split = found == m_state.entries.cend() || !found->isRunning()
        ? std::nullopt
        : IdleMath::split(*found, prompt.away, m_dependencies.timeZone);
    if (!split) {
        showBanner(KitBundleToken::text("That timer isn't running anymore."), true);
        return;
    }

    // The old entry ends where the absence began to count.
    QList<LocalEntry> entries = m_state.entries;
    LocalEntry& old = entries[found - m_state.entries.cbegin()];
    old.seconds = split->keptSeconds;
    old.runningSince.reset();
    old.segmentStart.reset();
    const LocalEntry stopped = old;
    setEntries(entries);
    enqueue(OpAction::stop(), stopped.id);

    // Its successor carries the same work on from the moment the user came back.
    LocalEntry next = newEntry(
        PairOption { stopped.projectId, stopped.taskId, stopped.projectName, stopped.clientName, stopped.taskName },
        stopped.notes, split->resumeDate);
    next.clientId = stopped.clientId;
    next.runningSince = split->resumeAt;
    next.segmentStart = split->resumeAt;
    next.createdAt = split->resumeAt;
    addNew(next, true);
    afterChangeAndWake();

    showBanner(KitBundleToken::text("Dropped %@ away. The timer goes on from when you came back.",
                   "After dropping the time away from the computer (Dropped 23 min away.).",
                   DurationText::human(split->droppedSeconds)),
        false);
}

} // namespace quillmoor
