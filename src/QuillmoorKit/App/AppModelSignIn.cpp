#include "App/AppModel.h"

#include "App/Logging.h"
#include "App/SyncEngine.h"
#include "Core/KitBundleToken.h"

#include <algorithm>

namespace quillmoor {

// Only once a refresh has shown that the signed-in user owns the queue (or the queue has no owner
// yet): changes are never sent under another account's sign-in.
bool AppModel::maySend() const
{
    return !m_profile || m_confirmedUser == m_profile->userId;
}

// The user the service named in a refresh. When the data here belongs to someone else, that user's
// waiting changes are set aside and the signed-in user's own, if any were, come back.
void AppModel::takeAccount(const Profile& signedIn)
{
    m_confirmedUser = signedIn.userId;
    QList<PersistedState::SetAside> setAside = m_setAside;
    std::optional<PersistedState::SetAside> own;
    if (const auto found = std::find_if(setAside.begin(), setAside.end(),
            [&](const PersistedState::SetAside& aside) { return aside.owner.userId == signedIn.userId; });
        found != setAside.end()) {
        own = *found;
        setAside.erase(found);
    }
    const std::optional<Profile> leaving = m_profile && m_profile->userId != signedIn.userId ? m_profile : std::nullopt;
    if (!leaving && !own) {
        setProfile(signedIn);
        m_sync->kick();
        return;
    }

    const bool keptAside = leaving && !m_outbox.isEmpty();
    if (keptAside) {
        // What the queue needs to be sent later, and what the server never took: the rest is on
        // the other account's server and comes back with its next refresh.
        PersistedState::SetAside waiting { *leaving, {}, m_outbox };
        for (Op& op : waiting.queue)
            op.inflight = false;
        for (const LocalEntry& entry : m_entries) {
            const bool queued
                = std::any_of(m_outbox.cbegin(), m_outbox.cend(), [&](const Op& op) { return op.entryId == entry.id; });
            if (queued || entry.id < 0)
                waiting.entries.append(entry);
        }
        setAside.append(waiting);
        qCDebug(lcSync) << "set aside" << waiting.queue.size() << "changes of user" << leaving->userId
                        << "for its next sign-in";
    }
    if (leaving) {
        setEntries({});
        setOutbox({});
        setCatalog(Catalog::empty);
    }
    if (own) {
        // The arriving user's own changes, kept from an earlier switch, are sent now. Their
        // temporary ids move below every id in use here, so that none is taken twice.
        const qint64 shift = nextTempId() + 1;
        const auto fresh = [shift](qint64 id) { return id < 0 ? id + shift : id; };
        QList<LocalEntry> entries = m_entries;
        for (LocalEntry entry : own->entries) {
            entry.id = fresh(entry.id);
            entries.append(entry);
        }
        QList<Op> queue = m_outbox;
        for (Op op : own->queue) {
            op.entryId = fresh(op.entryId);
            queue.append(op);
        }
        setEntries(entries);
        setOutbox(queue);
        qCDebug(lcSync) << "brought back" << own->queue.size() << "changes kept for user" << signedIn.userId;
    }
    m_setAside = setAside;
    setProfile(signedIn);
    persist();
    if (keptAside) {
        const QString name = leaving->name().isEmpty() ? leaving->email : leaving->name();
        showBanner(
            KitBundleToken::text(
                "Changes made as %@ wait on this computer. They are sent when that account signs in again.",
                "Another account signed in here; the named account's changes were not sent and are kept for it.", name),
            true);
    }
    m_sync->kick();
}

} // namespace quillmoor
