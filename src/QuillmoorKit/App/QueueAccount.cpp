#include "App/QueueAccount.h"

#include "App/Logging.h"
#include "App/SyncEngine.h"
#include "Core/KitBundleToken.h"
#include "Core/Outbox.h"
#include "Core/Uuid.h"

#include <algorithm>

namespace quillmoor {

QueueAccount::QueueAccount(Model& model, const AppState& state, SyncEngine& sync)
    : m_model(model)
    , m_state(state)
    , m_sync(sync)
{
}

bool QueueAccount::maySend() const
{
    if (!Outbox::belongsTo(m_state.outbox, m_unnamedSignIn))
        return false;
    const std::optional<Profile>& profile = m_state.profile;
    return !profile || m_confirmedUser == profile->userId;
}

void QueueAccount::restore(const QList<PersistedState::SetAside>& setAside, const std::optional<QString>& unnamedSignIn)
{
    m_setAside = setAside;
    m_unnamedSignIn = unnamedSignIn;
}

void QueueAccount::signedIn()
{
    m_confirmedUser.reset();
    m_unnamedSignIn = newUuidText();
}

namespace {

// What a share of the queue needs to be sent later: the entries it refers to.
QList<LocalEntry> entriesOf(const QList<LocalEntry>& entries, const QList<Op>& queue)
{
    QList<LocalEntry> needed;
    for (const LocalEntry& entry : entries) {
        if (std::any_of(queue.cbegin(), queue.cend(), [&](const Op& op) { return op.entryId == entry.id; }))
            needed.append(entry);
    }
    return needed;
}

// Appends `entries` and `queue` to `toEntries` and `toQueue`, their temporary ids moved by
// `shift` (zero or below), so that none takes an id already in use there.
void appendShifted(QList<LocalEntry>& toEntries, QList<Op>& toQueue, const QList<LocalEntry>& entries,
    const QList<Op>& queue, qint64 shift)
{
    const auto fresh = [shift](qint64 id) { return id < 0 ? id + shift : id; };
    for (LocalEntry entry : entries) {
        entry.id = fresh(entry.id);
        toEntries.append(entry);
    }
    for (Op op : queue) {
        op.entryId = fresh(op.entryId);
        toQueue.append(op);
    }
}

// The set-aside changes with those of an unnamed sign-in added to the ones kept for no known user
// (user id 0, which no account has). Their temporary ids move below those already kept there.
QList<PersistedState::SetAside> withUnknownAside(
    QList<PersistedState::SetAside> setAside, const QList<LocalEntry>& entries, const QList<Op>& queue)
{
    auto kept = std::find_if(setAside.begin(), setAside.end(),
        [](const PersistedState::SetAside& aside) { return aside.owner.userId == 0; });
    if (kept == setAside.end()) {
        setAside.append(PersistedState::SetAside { Profile {}, {}, {} });
        kept = setAside.end() - 1;
    }
    const qsizetype firstAdded = kept->queue.size();
    appendShifted(
        kept->entries, kept->queue, entries, queue, Outbox::nextTempId(kept->entries, kept->queue, std::nullopt) + 1);
    for (qsizetype i = firstAdded; i < kept->queue.size(); ++i)
        kept->queue[i].inflight = false;
    if (const qsizetype over = kept->queue.size() - QueueAccount::maxUnknownChanges; over > 0) {
        kept->queue.remove(0, over);
        kept->entries.removeIf([&](const LocalEntry& entry) {
            return std::none_of(
                kept->queue.cbegin(), kept->queue.cend(), [&](const Op& op) { return op.entryId == entry.id; });
        });
        qCWarning(lcSync) << "dropped the" << over << "oldest changes kept for no known user";
    }
    qCWarning(lcSync) << "kept" << queue.size() << "changes made under a sign-in whose account is unknown; they are"
                      << "not sent," << kept->queue.size() << "are kept so";
    return setAside;
}

// The changes kept aside for `userId`, taken out of `setAside`.
std::optional<PersistedState::SetAside> takeOwn(QList<PersistedState::SetAside>& setAside, qint64 userId)
{
    const auto found = std::find_if(setAside.begin(), setAside.end(),
        [&](const PersistedState::SetAside& aside) { return aside.owner.userId == userId; });
    if (found == setAside.end())
        return std::nullopt;
    PersistedState::SetAside own = *found;
    setAside.erase(found);
    return own;
}

// What the leaving user's queue needs to be sent later, and what the server never took: the rest
// is on the other account's server and comes back with its next refresh. `staying` and `unknown`
// are the entries and changes that go elsewhere.
PersistedState::SetAside keptFor(const Profile& leaving, const QList<Op>& queue, const QList<LocalEntry>& entries,
    const QList<LocalEntry>& staying, const QList<Op>& unknown)
{
    PersistedState::SetAside waiting { leaving, {}, queue };
    for (Op& op : waiting.queue)
        op.inflight = false;
    for (const LocalEntry& entry : entries) {
        const bool queued
            = std::any_of(queue.cbegin(), queue.cend(), [&](const Op& op) { return op.entryId == entry.id; });
        const bool elsewhere = staying.contains(entry)
            || std::any_of(unknown.cbegin(), unknown.cend(), [&](const Op& op) { return op.entryId == entry.id; });
        if (queued || (entry.id < 0 && !elsewhere))
            waiting.entries.append(entry);
    }
    return waiting;
}

// The banner that tells the user whose changes wait here.
QString keptAsideText(const Profile& leaving)
{
    const QString name = leaving.name().isEmpty() ? leaving.email : leaving.name();
    return KitBundleToken::fill(
        KitBundleToken::text(
            "Changes made as %@ wait on this computer. They are sent when that account signs in again.",
            "Another account signed in here; the named account's changes were not sent and are kept for it."),
        { name });
}

} // namespace

bool QueueAccount::movesAside(const Profile& signedIn) const
{
    const bool leaving = m_state.profile && m_state.profile->userId != signedIn.userId;
    return leaving || !Outbox::ownedBy(m_state.outbox, m_unnamedSignIn, { Outbox::Owner::Unknown }).isEmpty();
}

void QueueAccount::take(const Profile& signedIn)
{
    m_confirmedUser = signedIn.userId;
    const std::optional<QString> named = std::exchange(m_unnamedSignIn, std::nullopt);
    using Outbox::Owner;
    const QList<Op> unknown = Outbox::ownedBy(m_state.outbox, named, { Owner::Unknown });
    QList<PersistedState::SetAside> setAside = m_setAside;
    const std::optional<PersistedState::SetAside> own = takeOwn(setAside, signedIn.userId);
    const std::optional<Profile> leaving
        = m_state.profile && m_state.profile->userId != signedIn.userId ? m_state.profile : std::nullopt;
    if (!leaving && !own && unknown.isEmpty()) {
        m_model.replaceQueue(Outbox::ownedBy(m_state.outbox, named, { Owner::Profile, Owner::Named }));
        m_model.setProfile(signedIn);
        // The mark is gone: the state file must not bring it back.
        if (named)
            m_model.persist();
        m_sync.kick();
        return;
    }

    // The entries made under this sign-in stay whoever leaves; the rest goes with its owner.
    QList<Op> staying = leaving ? Outbox::ownedBy(m_state.outbox, named, { Owner::Named })
                                : Outbox::ownedBy(m_state.outbox, named, { Owner::Profile, Owner::Named });
    const QList<Op> profiles = leaving ? Outbox::ownedBy(m_state.outbox, named, { Owner::Profile }) : QList<Op>();
    QList<LocalEntry> entries = leaving ? entriesOf(m_state.entries, staying) : m_state.entries;
    if (!unknown.isEmpty()) {
        // Made under a sign-in whose account the service never named: sent under none, kept.
        const QList<LocalEntry> unknownEntries = entriesOf(m_state.entries, unknown);
        entries.removeIf([&](const LocalEntry& e) { return unknownEntries.contains(e); });
        setAside = withUnknownAside(setAside, unknownEntries, unknown);
    }

    const bool keptAside = leaving && !profiles.isEmpty();
    if (keptAside) {
        const PersistedState::SetAside waiting = keptFor(*leaving, profiles, m_state.entries, entries, unknown);
        setAside.append(waiting);
        qCDebug(lcSync) << "set aside" << waiting.queue.size() << "changes of user" << leaving->userId
                        << "for its next sign-in";
    }
    if (leaving) {
        // The company is the leaving user's too (its week start drives the weekly totals): none is
        // known until the arriving user's is read.
        m_model.setCatalog(Catalog::empty);
        m_model.setAccount(std::nullopt);
    }
    if (own) {
        // The arriving user's own changes, kept from an earlier switch, are sent now. Their
        // temporary ids move below every id in use here, so that none is taken twice.
        appendShifted(
            entries, staying, own->entries, own->queue, m_sync.nextTempId(m_state.entries, m_state.outbox) + 1);
        qCDebug(lcSync) << "brought back" << own->queue.size() << "changes kept for user" << signedIn.userId;
    }
    m_model.replaceEntries(entries);
    m_model.replaceQueue(staying);
    m_setAside = setAside;
    m_model.setProfile(signedIn);
    m_model.persist();
    if (keptAside)
        m_model.showBanner(keptAsideText(*leaving), true);
    m_sync.kick();
}

} // namespace quillmoor
