#include "App/ModelSyncHost.h"

#include "App/QueueAccount.h"
#include "App/Refresher.h"
#include "App/ServerMerge.h"
#include "Core/KitBundleToken.h"
#include "Core/Outbox.h"

#include <algorithm>

namespace quillmoor {

ModelSyncHost::ModelSyncHost(Model& model, const AppState& state, const AppDependencies& dependencies,
    const QueueAccount& queueAccount, Refresher& refresher)
    : m_model(model)
    , m_state(state)
    , m_dependencies(dependencies)
    , m_queueAccount(queueAccount)
    , m_refresher(refresher)
{
}

QList<Op> ModelSyncHost::queue() const
{
    return m_state.outbox;
}

void ModelSyncHost::setQueue(QList<Op> queue)
{
    // Every change the engine makes to the queue is saved at once.
    m_model.replaceQueue(queue);
    m_model.persist();
}

void ModelSyncHost::changeQueue(const QueueRule& rule)
{
    m_model.changeQueue(rule);
    m_model.persist();
}

void ModelSyncHost::markInflight(const QString& opId, bool inflight)
{
    // Loading clears the flag, so it needs no write of its own; the next save carries it.
    m_model.changeQueue([&](QList<Op> queue) { return Outbox::setInflight(std::move(queue), opId, inflight); });
}

void ModelSyncHost::flushSave()
{
    m_model.flushSave();
}

std::optional<LocalEntry> ModelSyncHost::entry(qint64 id) const
{
    const qsizetype index = indexOfEntry(id);
    if (index < 0)
        return std::nullopt;
    return m_state.entries[index];
}

std::optional<qint64> ModelSyncHost::userId() const
{
    // The engine sends nothing while the service has not named the signed-in user as the profile's
    // (maySend), so the profile names the user whenever a request goes out under it.
    return m_state.profile ? std::optional(m_state.profile->userId) : std::nullopt;
}

void ModelSyncHost::entryCreated(qint64 tempId, const TimeEntryDTO& server)
{
    // The service made it after a waiting refresh read its list: that older list must not replace it.
    m_refresher.protect(server.id);
    const qsizetype created = indexOfEntry(tempId);
    const bool discarded = created < 0;
    // A refresh that ran while the create was on its way may have brought the server's copy in
    // already: it is the same entry, so the copy goes rather than showing (and counting) twice. So
    // does the copy of an entry the user discarded meanwhile, whose delete now waits for this id.
    if (discarded) {
        const bool deleteQueued = std::any_of(m_state.outbox.cbegin(), m_state.outbox.cend(),
            [&server](const Op& op) { return op.entryId == server.id && op.action.is<OpAction::Delete>(); });
        if (!deleteQueued || !entry(server.id))
            return;
    } else {
        // In place: the other entries are neither copied nor compared.
        LocalEntry made = m_state.entries[created];
        made.id = server.id;
        made.isLocked = server.isLocked;
        m_model.changeEntry(created, made);
    }
    const QString keep = discarded ? QString() : m_state.entries[created].key;
    for (qsizetype i = m_state.entries.size() - 1; i >= 0; --i) {
        const LocalEntry& e = m_state.entries[i];
        if (e.id == server.id && (discarded || e.key != keep))
            m_model.removeEntry(i);
    }
    if (server.isRunning)
        m_model.replaceEntries(
            ServerMerge::othersStopped(m_state.entries, server.id, m_state.outbox, m_dependencies.clock()));
    m_model.afterStateChange();
}

void ModelSyncHost::entryFromServer(const TimeEntryDTO& record)
{
    const qsizetype index = indexOfEntry(record.id);
    if (index < 0)
        return;
    LocalEntry local = m_state.entries[index];
    const bool stillQueued = std::any_of(
        m_state.outbox.cbegin(), m_state.outbox.cend(), [&record](const Op& op) { return op.entryId == record.id; });
    // While a change of the entry waits (the one just sent included), the local values are newer
    // than the server's; a later refresh brings the rest.
    if (stillQueued)
        local.isLocked = record.isLocked;
    else
        local = ServerMerge::localEntry(record, local);
    m_model.changeEntry(index, local);
    if (record.isRunning)
        m_model.replaceEntries(
            ServerMerge::othersStopped(m_state.entries, record.id, m_state.outbox, m_dependencies.clock()));
    m_model.afterStateChange();
}

void ModelSyncHost::entryDeleted(qint64 id)
{
    for (qsizetype i = m_state.entries.size() - 1; i >= 0; --i) {
        if (m_state.entries[i].id == id)
            m_model.removeEntry(i);
    }
    m_model.afterStateChange();
}

void ModelSyncHost::rejected(const Op& op, const QString& message, const std::optional<TimeEntryDTO>& serverCopy)
{
    QList<LocalEntry> entries = m_state.entries;
    qsizetype index = indexOfEntry(op.entryId);
    const bool timer = op.action.is<OpAction::Stop>() || op.action.is<OpAction::Restart>();
    if (serverCopy && timer && index >= 0) {
        // The timer is as the server keeps it (a refused stop runs on), unless another timer has
        // started here since: the server stops this one when that one reaches it.
        const LocalEntry kept = ServerMerge::localEntry(*serverCopy, entries[index]);
        const bool otherRuns = std::any_of(
            entries.cbegin(), entries.cend(), [&](const LocalEntry& e) { return e.isRunning() && e.id != op.entryId; });
        if (!kept.isRunning() || !otherRuns) {
            entries[index].seconds = kept.seconds;
            entries[index].runningSince = kept.runningSince;
            entries[index].segmentStart = kept.segmentStart;
        }
    } else if (serverCopy && index < 0) {
        // A refused delete: the entry the user threw away is still the server's, and shows again.
        const LocalEntry kept = ServerMerge::localEntry(*serverCopy, std::nullopt);
        const auto newer = std::find_if(
            entries.cbegin(), entries.cend(), [&](const LocalEntry& e) { return e.createdAt < kept.createdAt; });
        index = newer - entries.cbegin();
        entries.insert(index, kept);
    }
    // The reason stays on the entry, whose row offers to remove it; a timer the server only kept as
    // it was differs in nothing from the server's, and has nothing to remove.
    if (index >= 0 && !(serverCopy && timer))
        entries[index].error = message;
    m_model.replaceEntries(entries);
    m_model.showBanner(KitBundleToken::fill(KitBundleToken::text("Quillmoor refused a change: %@",
                                                "The server's reason follows, in its own words."),
                           { message }),
        true);
    m_model.afterStateChange();
}

void ModelSyncHost::syncStatusChanged(SyncStatus status)
{
    m_model.setSyncStatus(status);
    if (status == SyncStatus::SignedOut)
        Q_EMIT credentialsRefused();
}

bool ModelSyncHost::maySend() const
{
    return m_queueAccount.maySend();
}

qsizetype ModelSyncHost::indexOfEntry(qint64 id) const
{
    const auto found = std::find_if(
        m_state.entries.cbegin(), m_state.entries.cend(), [id](const LocalEntry& e) { return e.id == id; });
    return found == m_state.entries.cend() ? -1 : found - m_state.entries.cbegin();
}

} // namespace quillmoor
