#pragma once

#include "App/AppState.h"
#include "App/PersistedState.h"
#include "Core/AccountInfo.h"
#include "Core/Profile.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

class SyncEngine;

// The account the model's queue belongs to, for the model that owns it. Changes are sent only
// under the sign-in of the user who made them: a sign-in is unconfirmed until a refresh names its
// user, and the changes of other accounts wait, set aside, for their own sign-in. The pure rules of
// ownership are Outbox's; this class keeps what it needs to apply them and moves the model's
// entries and queue through the model's steps.
class QueueAccount {
public:
    // What moving changes between accounts writes into the model.
    class Model {
    public:
        virtual void replaceEntries(const QList<LocalEntry>& entries) = 0;
        virtual void replaceQueue(const QList<Op>& queue) = 0;
        virtual void setProfile(const std::optional<Profile>& profile) = 0;
        virtual void setCatalog(const Catalog& catalog) = 0;
        virtual void setAccount(const std::optional<AccountInfo>& account) = 0;
        virtual void persist() = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;

    protected:
        ~Model() = default;
    };

    // `state` is the model's, read afresh at every use; the engine outlives the account.
    QueueAccount(Model& model, const AppState& state, SyncEngine& sync);

    // Only once a refresh has shown that the signed-in user owns the queue (or the queue has no
    // owner yet): changes are never sent under another account's sign-in.
    bool maySend() const;
    // The user the service named in a refresh. When the data here belongs to someone else, that
    // user's waiting changes are set aside and the signed-in user's own, if any were, come back.
    void take(const Profile& signedIn);
    // Whether take() would move changes out of the queue: the data here is another user's, or some
    // was made under a sign-in whose user the service never named.
    bool movesAside(const Profile& signedIn) const;

    // A sign-in completed in this run, perhaps of another account: the queue waits until a refresh
    // names the user, and the changes made meanwhile carry this sign-in's mark.
    void signedIn();
    // The sign-in ended: the next one is unconfirmed again.
    void signedOut() { m_confirmedUser.reset(); }

    // The mark that new operations carry while the service has not named the sign-in's user.
    const std::optional<QString>& unnamedSignIn() const { return m_unnamedSignIn; }
    // Other accounts' changes, as saved and loaded with the state.
    const QList<PersistedState::SetAside>& setAside() const { return m_setAside; }
    // What a saved state holds of this: the set-aside changes and the mark of the sign-in not yet
    // named, so that a restart goes on with that sign-in's changes as its own.
    void restore(const QList<PersistedState::SetAside>& setAside, const std::optional<QString>& unnamedSignIn);

    // The most changes kept for no known user (those of sign-ins the service never named): the
    // newest are kept, so that a case that keeps recurring cannot grow the state file for ever.
    static constexpr qsizetype maxUnknownChanges = 500;

private:
    Model& m_model;
    const AppState& m_state;
    SyncEngine& m_sync;
    // The user a refresh showed the current sign-in to belong to; none until then.
    std::optional<qint64> m_confirmedUser;
    // The mark of the sign-in completed in this run whose user the service has not named yet: the
    // entries made meanwhile are that user's, whoever the saved profile is.
    std::optional<QString> m_unnamedSignIn;
    // Other accounts' changes, waiting for their own sign-in.
    QList<PersistedState::SetAside> m_setAside;
};

} // namespace quillmoor
