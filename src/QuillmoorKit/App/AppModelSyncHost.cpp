#include "App/AppModel.h"

#include <algorithm>

namespace quillmoor {

QList<Op> AppModel::queue() const
{
    return m_outbox;
}

void AppModel::setQueue(QList<Op> queue)
{
    // Every change the engine makes to the queue is saved at once.
    setOutbox(queue);
    persist();
}

std::optional<LocalEntry> AppModel::entry(qint64 id) const
{
    const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(), [id](const LocalEntry& e) { return e.id == id; });
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

void AppModel::entryCreated(qint64 tempId, const TimeEntryDTO& server)
{
    // Not written yet: the server's answers are not taken into the entries.
    Q_UNUSED(tempId);
    Q_UNUSED(server);
}

void AppModel::entryFromServer(const TimeEntryDTO& record)
{
    // Not written yet: the server's answers are not taken into the entries.
    Q_UNUSED(record);
}

void AppModel::entryDeleted(qint64 id)
{
    // Not written yet: the server's answers are not taken into the entries.
    Q_UNUSED(id);
}

void AppModel::rejected(const Op& op, const QString& message)
{
    // Not written yet: refusals are not shown.
    Q_UNUSED(op);
    Q_UNUSED(message);
}

void AppModel::syncStatusChanged(SyncStatus status)
{
    setSyncStatus(status);
    // Not written yet: a refusal of the credentials does not sign the model out.
}

} // namespace quillmoor
