#pragma once

#include "Core/Clock.h"
#include "Net/AuthError.h"
#include "Net/Credentials.h"
#include "Net/OAuthClient.h"
#include "Net/StillWanted.h"
#include "Net/TokenStore.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>

#include <exception>
#include <memory>
#include <optional>

namespace quillmoor {

// The one owner of the signed-in user's credentials while the app runs. It reads them from the
// token store when it is made, hands the access token to every REST request, refreshes it before it
// expires or when the server has refused it (all concurrent callers share one refresh), wipes the
// credentials from memory and from the store when the sign-in has ended, and signs out with a
// best-effort revocation of the refresh token.
//
// A main-thread object whose state is checked again after every suspension. Steps that touch the
// store run one at a time in the order they were asked for, so the store always ends up holding
// what memory holds. A refresh that finishes after a sign-out, an end or a newer sign-in is
// dropped: its tokens are neither applied nor saved, and the refresh token it brought is revoked.
class AuthSession : public QObject {
    Q_OBJECT

public:
    // Starts reading the store at once; every operation waits for that first read.
    AuthSession(std::shared_ptr<TokenStore> store, OAuthClient oauth, Clock now, QObject* parent = nullptr);
    ~AuthSession() override;

    // True after a refresh was refused because the server no longer knows the client id; false
    // again after the next sign-in.
    bool clientWasForgotten() const { return m_clientWasForgotten; }

    // Changes at every sign-in and every wipe: a request begun under another value was made for a
    // sign-in that is gone.
    quint64 signInGeneration() const { return m_generation; }

    // The credentials in memory, once the store has been read.
    QCoro::Task<std::optional<Credentials>> current();

    // Hands over the credentials of a new sign-in: saved first; when the store refuses, fails with
    // its error and nothing changes.
    QCoro::Task<void> signedIn(Credentials credentials);

    // An access token to send. `rejected` is the token the server has just refused (401): a newer
    // token is handed out at once, the current one is refreshed. Without `rejected`, the current
    // token is handed out while more than 60 s of validity remain, and refreshed otherwise.
    // Fails with AuthError::signedOut() when there is no sign-in or the server refused the refresh
    // (the credentials are then wiped), AuthError::network() or AuthError::failed() when the refresh
    // could not be made (the credentials stay).
    QCoro::Task<QString> accessToken(std::optional<QString> rejected = std::nullopt);

    // Forgets the sign-in without telling the server (a token refused twice). With `refusedToken`,
    // only when that is still the current access token: a refresh or a newer sign-in since then
    // stands.
    QCoro::Task<void> end(std::optional<QString> refusedToken = std::nullopt);

    // Wipes the credentials, then asks the server to revoke the refresh token. Never fails.
    QCoro::Task<void> signOut();

    // Any failure of a refresh as the session reports it: an OAuth error answer means signed out,
    // an AuthError stays itself, anything else is the network.
    static AuthError authError(std::exception_ptr error);

private:
    struct RefreshOutcome {
        std::optional<Credentials> credentials;
        std::optional<AuthError> error;
        // Neither: the sign-in changed while the refresh ran, and its result was dropped.
    };
    struct Refresh {
        quint64 id = 0;
        quint64 generation = 0;
        QFuture<RefreshOutcome> outcome;
    };

    QCoro::Task<RefreshOutcome> refreshed(Credentials from);
    static QCoro::Task<> runRefresh(StillWanted<AuthSession> session, OAuthClient oauth, Credentials from,
        QDateTime now, quint64 id, quint64 generation, std::shared_ptr<QPromise<RefreshOutcome>> promise);
    QCoro::Task<RefreshOutcome> settleRefresh(
        quint64 id, quint64 generation, std::optional<Credentials> fresh, std::exception_ptr failure);
    static QCoro::Task<> load(
        StillWanted<AuthSession> session, std::shared_ptr<TokenStore> store, std::shared_ptr<QPromise<void>> done);
    // Forgets the credentials in memory; the caller clears the store.
    void forget();

    std::shared_ptr<TokenStore> m_store;
    OAuthClient m_oauth;
    Clock m_now;
    std::optional<Credentials> m_credentials;
    std::optional<Refresh> m_refreshing;
    bool m_clientWasForgotten = false;
    // Changes at every sign-in and every wipe: a refresh started under another value is out of date.
    quint64 m_generation = 0;
    quint64 m_lastRefreshId = 0;
    QFuture<void> m_loaded;
    // Finishes when the last store step asked for so far is done.
    QFuture<void> m_storeTail;
};

} // namespace quillmoor
