#include "App/TimeEntryActions.h"

#include "App/QueueAccount.h"
#include "App/SyncEngine.h"
#include "Core/AwayPeriod.h"
#include "Core/DurationText.h"
#include "Core/IdleMath.h"
#include "Core/KitBundleToken.h"
#include "Core/Outbox.h"
#include "Core/PairOption.h"
#include "Core/TimerMath.h"

#include <algorithm>

namespace quillmoor {

namespace {

// An absence must cost the running timer at least ten minutes to be worth asking about.
constexpr qint64 leastDroppedSeconds = 600;

qsizetype indexOfKey(const QList<LocalEntry>& entries, const QString& key)
{
    const auto found
        = std::find_if(entries.cbegin(), entries.cend(), [&key](const LocalEntry& e) { return e.key == key; });
    return found == entries.cend() ? -1 : qsizetype(found - entries.cbegin());
}

} // namespace

TimeEntryActions::TimeEntryActions(Model& model, const AppState& state, const AppDependencies& dependencies,
    SyncEngine& sync, const QueueAccount& queueAccount)
    : m_model(model)
    , m_state(state)
    , m_dependencies(dependencies)
    , m_sync(sync)
    , m_queueAccount(queueAccount)
{
}

// Queues one operation for the entry through the queue rules and saves at once.
void TimeEntryActions::enqueue(const OpAction& action, qint64 entryId)
{
    Op op = Op::make(entryId, action, m_dependencies.clock());
    op.signIn = m_queueAccount.unnamedSignIn();
    m_model.replaceQueue(Outbox::enqueue(m_state.outbox, std::move(op)));
    m_model.persist();
}

// A temporary id that no entry, queued operation or create on its way uses.
qint64 TimeEntryActions::nextTempId() const
{
    return m_sync.nextTempId(m_state.entries, m_state.outbox);
}

// True with the write scope; otherwise shows the read-only banner.
bool TimeEntryActions::requireWrite()
{
    if (m_state.canWrite)
        return true;
    m_model.showBanner(
        KitBundleToken::text(
            "This connection can only read. Sign out, then sign in again with « Allow changes » ticked.",
            "« Allow changes » is the checkbox on the web consent page, which is in English: keep it as is."),
        true);
    return false;
}

// Stops the entry at `index` with its time up to `now`, and queues the stop.
void TimeEntryActions::stopEntryAt(qsizetype index, const QDateTime& now)
{
    LocalEntry stopped = m_state.entries[index];
    stopped.seconds = TimerMath::elapsed(stopped.seconds, stopped.runningSince, now);
    stopped.runningSince.reset();
    stopped.segmentStart.reset();
    m_model.changeEntry(index, stopped);
    enqueue(OpAction::stop(), stopped.id);
}

// Stops every running entry but the one with `exceptKey`, queueing each stop.
void TimeEntryActions::stopRunningLocally(const std::optional<QString>& exceptKey)
{
    const QDateTime now = m_dependencies.clock();
    for (qsizetype i = 0; i < m_state.entries.size(); ++i) {
        if (m_state.entries[i].isRunning() && (!exceptKey || m_state.entries[i].key != *exceptKey))
            stopEntryAt(i, now);
    }
}

// A new stopped entry of `day` for the pair, made here: a new key, the next temporary id and the
// catalog's client of the project.
LocalEntry TimeEntryActions::newEntry(const PairOption& option, const QString& notes, const QString& day) const
{
    const auto project = std::find_if(m_state.catalog.projects.cbegin(), m_state.catalog.projects.cend(),
        [&](const CatalogProject& p) { return p.id == option.projectId; });
    LocalEntry entry;
    entry.key = LocalEntry::newLocalKey();
    entry.id = nextTempId();
    entry.spentDate = day;
    entry.projectId = option.projectId;
    entry.projectName = option.projectName;
    // A project the catalog no longer lists keeps its client's name but not an id.
    entry.clientId = project == m_state.catalog.projects.cend() ? 0 : project->clientId;
    entry.clientName = option.clientName;
    entry.taskId = option.taskId;
    entry.taskName = option.taskName;
    entry.notes = notes;
    return entry;
}

// Puts a new entry at the front of the list and queues its create.
void TimeEntryActions::addNew(const LocalEntry& entry, bool running)
{
    m_model.insertEntry(0, entry);
    enqueue(OpAction::create(entry.key, running), entry.id);
}

// The tail of every action: the after-change step, then a wake of the sync engine.
void TimeEntryActions::afterChangeAndWake()
{
    m_model.afterStateChange();
    m_sync.kick();
}

void TimeEntryActions::startTimer(const PairOption& option, const QString& notes)
{
    if (!requireWrite())
        return;
    const QDateTime start = m_dependencies.clock();
    stopRunningLocally(std::nullopt);

    LocalEntry entry = newEntry(option, notes.trimmed(), m_model.today());
    entry.runningSince = start;
    entry.segmentStart = start;
    entry.createdAt = start;
    addNew(entry, true);
    afterChangeAndWake();
}

void TimeEntryActions::stopTimer()
{
    const auto found = std::find_if(
        m_state.entries.cbegin(), m_state.entries.cend(), [](const LocalEntry& e) { return e.isRunning(); });
    if (found == m_state.entries.cend())
        return;
    if (!requireWrite())
        return;
    stopEntryAt(found - m_state.entries.cbegin(), m_dependencies.clock());
    afterChangeAndWake();
}

void TimeEntryActions::restart(const LocalEntry& entry)
{
    // The row's copy may be older than the list: the list's own entry decides, so that a timer
    // already running again is not reset to the time it had before this run.
    const qsizetype index = indexOfKey(m_state.entries, entry.key);
    if (entry.isRunning() || (index >= 0 && m_state.entries[index].isRunning()))
        return;
    if (!requireWrite())
        return;

    const bool inPlace = index >= 0 && m_state.entries[index].spentDate == m_model.today()
        && !m_state.entries[index].isLocked && !m_state.entries[index].error;
    if (!inPlace) {
        startTimer(PairOption { entry.projectId, entry.taskId, entry.projectName, entry.clientName, entry.taskName },
            entry.notes);
        return;
    }

    stopRunningLocally(entry.key);
    const QDateTime now = m_dependencies.clock();
    const qsizetype at = indexOfKey(m_state.entries, entry.key);
    LocalEntry resumed = m_state.entries[at];
    // The virtual start: the elapsed time goes on from the time already logged.
    resumed.runningSince = now.addSecs(-resumed.seconds);
    resumed.segmentStart = now;
    m_model.changeEntry(at, resumed);
    enqueue(OpAction::restart(), resumed.id);
    afterChangeAndWake();
}

void TimeEntryActions::discard(const LocalEntry& entry)
{
    // The list's ids, not the copy's: the server may have created the entry since the copy was
    // taken, and a delete of the old temporary id would leave the server's entry behind.
    // Copied: `entry` may be one of the list's own, which the removal below moves.
    const QString key = entry.key;
    const qint64 copyId = entry.id;
    QList<qint64> ids;
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_state.entries.size(); ++i) {
        const LocalEntry& current = m_state.entries[i];
        if (current.key != key)
            continue;
        positions.append(i);
        if (!ids.contains(current.id))
            ids.append(current.id);
    }
    // From the back, so that the positions before stay where they were.
    for (auto position = positions.crbegin(); position != positions.crend(); ++position)
        m_model.removeEntry(*position);
    // An entry already gone from the list leaves its server id to delete; a temporary id of its
    // may since have gone to a new entry, whose create must not be dropped.
    if (ids.isEmpty() && copyId > 0)
        ids.append(copyId);
    // Also for a temporary id: the rule drops what has not been sent, and a create already on its
    // way is followed by the delete of the id the server gives it.
    for (const qint64 id : ids)
        enqueue(OpAction::remove(), id);
    afterChangeAndWake();
}

void TimeEntryActions::undo(const Banner& banner)
{
    if (!banner.undoEntryKey)
        return;
    const qsizetype index = indexOfKey(m_state.entries, *banner.undoEntryKey);
    if (index < 0)
        return;
    const LocalEntry entry = m_state.entries[index];
    m_model.clearBanner();
    discard(entry);
}

void TimeEntryActions::startFromPicker(const PairOption& option)
{
    startTimer(option, m_state.pickerNotes);
    m_model.closePicker();
}

// An absence reported by the idle monitor.
void TimeEntryActions::handleAway(const AwayPeriod& away)
{
    if (m_state.phase != AppState::Phase::Ready || !m_state.canWrite)
        return;
    const std::optional<LocalEntry> current = m_model.running();
    if (!current)
        return;
    const std::optional<IdleSplit> split = IdleMath::split(*current, away, m_dependencies.timeZone);
    if (!split || split->droppedSeconds < leastDroppedSeconds)
        return;
    m_model.setIdlePrompt(IdlePrompt { current->key, away });
}

void TimeEntryActions::resolveIdle(bool drop)
{
    if (!m_state.pendingIdle)
        return;
    const IdlePrompt prompt = *m_state.pendingIdle;
    m_model.setIdlePrompt(std::nullopt);
    if (!drop)
        return;

    const auto found = std::find_if(m_state.entries.cbegin(), m_state.entries.cend(),
        [&](const LocalEntry& entry) { return entry.key == prompt.entryKey; });
    const std::optional<IdleSplit> split = found == m_state.entries.cend() || !found->isRunning()
        ? std::nullopt
        : IdleMath::split(*found, prompt.away, m_dependencies.timeZone);
    if (!split) {
        m_model.showBanner(KitBundleToken::text("That timer isn't running anymore."), true);
        return;
    }

    // The old entry ends where the absence began to count.
    QList<LocalEntry> entries = m_state.entries;
    LocalEntry& old = entries[found - m_state.entries.cbegin()];
    old.seconds = split->keptSeconds;
    old.runningSince.reset();
    old.segmentStart.reset();
    const LocalEntry stopped = old;
    m_model.replaceEntries(entries);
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

    m_model.showBanner(
        KitBundleToken::fill(KitBundleToken::text("Dropped %@ away. The timer goes on from when you came back.",
                                 "After dropping the time away from the computer (Dropped 23 min away.)."),
            { DurationText::human(split->droppedSeconds) }),
        false);
}

} // namespace quillmoor
