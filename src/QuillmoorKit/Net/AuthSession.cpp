/*
 * Keeps the signed-in user's credentials in memory and in a token store, and runs every store step
 * through a chain of futures. The constructor starts an asynchronous load, and every public
 * operation awaits it first. accessToken hands out the current token or calls refreshed, which
 * either joins a refresh of the same generation or starts runRefresh. runRefresh calls the OAuth
 * client, then settleRefresh applies, saves or wipes the result under a store turn. Each coroutine
 * holds a StillWanted guard and returns early once the session is gone, and the generation counter
 * marks refreshes that outlived their sign-in.
 */
#include "Net/AuthSession.h"

#include "Net/Logging.h"
#include "Net/OAuthServerError.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

namespace quillmoor {

namespace {

// A caller whose refresh was dropped looks again; a session whose sign-in keeps changing under
// it ends the wait as signed out instead of looping.
constexpr int tokenRounds = 4;

// A token with 60 s or less of validity left is refreshed before use: one expiring in 90 s is
// handed out, one expiring in 45 s is refreshed.
constexpr qint64 freshEnoughMSecs = 60'000;

// One place in the queue of store steps: it waits for the step before and, when it goes out of
// scope (however the step ends), lets the next one go.
class StoreTurn {
public:
    explicit StoreTurn(QFuture<void>& tail)
        : m_done(std::make_shared<QPromise<void>>())
    {
        m_done->start();
        // The new future becomes the tail at once, so a turn made later waits for this one even
        // while this one still waits for its predecessor.
        m_previous = std::exchange(tail, m_done->future());
    }
    ~StoreTurn() { m_done->finish(); }
    StoreTurn(const StoreTurn&) = delete;
    StoreTurn& operator=(const StoreTurn&) = delete;

    const QFuture<void>& previous() const { return m_previous; }

private:
    std::shared_ptr<QPromise<void>> m_done;
    QFuture<void> m_previous;
};

} // namespace

AuthSession::AuthSession(std::shared_ptr<TokenStore> store, OAuthClient oauth, Clock now, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_oauth(std::move(oauth))
    , m_now(std::move(now))
{
    const auto done = std::make_shared<QPromise<void>>();
    done->start();
    m_loaded = done->future();
    // Because the load is the first link of the store queue, no save or clear can run before the
    // stored credentials have been read.
    m_storeTail = m_loaded;
    load(StillWanted<AuthSession>(this), m_store, done);
}

AuthSession::~AuthSession() = default;

QCoro::Task<> AuthSession::load(
    StillWanted<AuthSession> session, std::shared_ptr<TokenStore> store, std::shared_ptr<QPromise<void>> done)
{
    std::optional<Credentials> stored;
    try {
        QCoro::Task<std::optional<Credentials>> loading = store->load();
        stored = co_await session(loading);
    } catch (const std::exception& error) {
        // A store that cannot be read holds nothing usable: the app starts signed out.
        qCWarning(lcAuth) << "The saved sign-in could not be read, so none is used:" << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "The saved sign-in could not be read, so none is used";
    }
    if (session)
        session->m_credentials = std::move(stored);
    done->finish();
}

QCoro::Task<std::optional<Credentials>> AuthSession::current()
{
    StillWanted<AuthSession> alive(this);
    const QFuture<void> loaded = m_loaded;
    co_await alive(loaded);
    if (!alive)
        co_return std::nullopt;
    // A copy: QCoro moves from a co_returned lvalue.
    co_return std::optional<Credentials>(m_credentials);
}

QCoro::Task<void> AuthSession::signedIn(Credentials credentials)
{
    StillWanted<AuthSession> alive(this);
    const std::shared_ptr<TokenStore> store = m_store;
    const StoreTurn turn(m_storeTail);
    co_await turn.previous();
    // A throwing save propagates before any member changes, so the previous sign-in and generation
    // stay as they were.
    QCoro::Task<> saving = store->save(credentials);
    co_await alive(saving);
    if (!alive)
        co_return;
    m_credentials = std::move(credentials);
    // Bumping the generation makes a refresh still running for the previous sign-in drop its
    // result in settleRefresh.
    ++m_generation;
    m_clientWasForgotten = false;
}

QCoro::Task<QString> AuthSession::accessToken(std::optional<QString> rejected)
{
    StillWanted<AuthSession> alive(this);
    const QFuture<void> loaded = m_loaded;
    co_await alive(loaded);
    for (int round = 0; round < tokenRounds; ++round) {
        if (!alive || !m_credentials)
            throw AuthError::signedOut();
        // Copied because a refresh or wipe may replace m_credentials while this coroutine is
        // suspended.
        const Credentials current = *m_credentials;
        if (rejected) {
            // Another caller has already replaced the refused token.
            if (*rejected != current.accessToken)
                co_return current.accessToken;
        } else if (m_now().msecsTo(current.expiresAt) > freshEnoughMSecs) {
            co_return current.accessToken;
        }
        QCoro::Task<RefreshOutcome> refreshing = refreshed(current);
        const RefreshOutcome outcome = co_await alive(refreshing);
        if (outcome.error)
            throw *outcome.error;
        // An outcome with neither field means the sign-in changed, so the next round rereads
        // m_credentials; a rejected token then usually differs and the new token is returned.
        if (outcome.credentials)
            co_return outcome.credentials->accessToken;
    }
    throw AuthError::signedOut();
}

QCoro::Task<AuthSession::RefreshOutcome> AuthSession::refreshed(Credentials from)
{
    // A refresh of an earlier sign-in is not joined: its result will be dropped.
    if (m_refreshing && m_refreshing->generation == m_generation) {
        // Every concurrent caller of this generation awaits the same future, so only one refresh
        // request reaches the server.
        const QFuture<RefreshOutcome> joined = m_refreshing->outcome;
        co_return co_await joined;
    }
    const auto promise = std::make_shared<QPromise<RefreshOutcome>>();
    promise->start();
    const QFuture<RefreshOutcome> outcome = promise->future();
    // The id lets settleRefresh clear m_refreshing only while it still describes this refresh and
    // not a newer one.
    const quint64 id = ++m_lastRefreshId;
    m_refreshing = Refresh { id, m_generation, outcome };
    qCDebug(lcAuth) << "Refreshing the access token";
    // Taken before the refresh starts: it may settle before this call goes on.
    runRefresh(StillWanted<AuthSession>(this), m_oauth, std::move(from), m_now(), id, m_generation, promise);
    co_return co_await outcome;
}

QCoro::Task<> AuthSession::runRefresh(StillWanted<AuthSession> session, OAuthClient oauth, Credentials from,
    QDateTime now, quint64 id, quint64 generation, std::shared_ptr<QPromise<RefreshOutcome>> promise)
{
    std::optional<Credentials> fresh;
    std::exception_ptr failure;
    try {
        QCoro::Task<Credentials> refreshing = oauth.refresh(std::move(from), std::move(now));
        fresh = co_await session(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }

    RefreshOutcome outcome;
    if (session) {
        QCoro::Task<RefreshOutcome> settling = session->settleRefresh(id, generation, fresh, failure);
        outcome = co_await session(settling);
    }
    // Settled before any revocation, so waiting callers do not wait on the revoke call.
    promise->addResult(outcome);
    promise->finish();

    // Dropped: the tokens it brought belong to no sign-in any more, so the server may forget them.
    const bool dropped = !outcome.credentials && !outcome.error;
    if (dropped)
        qCDebug(lcAuth) << "A refresh finished after the sign-in changed; its result is dropped";
    if (dropped && session && fresh && fresh->refreshToken)
        co_await oauth.revoke(*fresh->refreshToken, QStringLiteral("refresh_token"), fresh->clientId);
}

QCoro::Task<AuthSession::RefreshOutcome> AuthSession::settleRefresh(
    quint64 id, quint64 generation, std::optional<Credentials> fresh, std::exception_ptr failure)
{
    StillWanted<AuthSession> alive(this);
    const std::shared_ptr<TokenStore> store = m_store;
    const StoreTurn turn(m_storeTail);
    // The result is applied under a store turn, so its save follows any sign-in, end or sign-out
    // asked for earlier, and it sees the generation bump those made.
    co_await alive(turn.previous());
    RefreshOutcome outcome;
    if (!alive)
        co_return outcome;
    if (m_refreshing && m_refreshing->id == id)
        m_refreshing.reset();
    // Example: a refresh starts at generation 3 and a sign-out raises it to 4; the outcome comes
    // back empty and runRefresh revokes the new refresh token.
    if (generation != m_generation)
        co_return outcome;

    if (fresh) {
        m_credentials = fresh;
        outcome.credentials = fresh;
        try {
            co_await store->save(*fresh);
        } catch (const std::exception& saveError) {
            // Memory then holds newer tokens than the store; the next save catches up.
            qCWarning(lcAuth) << "The refreshed sign-in could not be saved:" << saveError.what();
        } catch (...) {
            qCWarning(lcAuth) << "The refreshed sign-in could not be saved";
        }
        co_return outcome;
    }

    const AuthError error = authError(failure);
    qCWarning(lcAuth) << "The token refresh failed:" << error.what()
                      << (error.kind() == AuthError::Kind::SignedOut ? "; the sign-in is wiped"
                                                                     : "; the sign-in is kept");
    if (error.kind() == AuthError::Kind::SignedOut) {
        try {
            // Rethrown only to inspect the cause; a refusal with code invalid_client records that
            // the server no longer knows the client id.
            std::rethrow_exception(failure);
        } catch (const OAuthServerError& refusal) {
            if (refusal.code() == u"invalid_client")
                m_clientWasForgotten = true;
        } catch (const std::exception& cause) {
            qCWarning(lcAuth) << "The sign-in ends without a refusal of the server:" << cause.what();
        } catch (...) {
            qCWarning(lcAuth) << "The sign-in ends without a refusal of the server, for an unknown reason";
        }
        forget();
        co_await store->clear();
    }
    outcome.error = error;
    co_return outcome;
}

QCoro::Task<void> AuthSession::end(std::optional<QString> refusedToken)
{
    StillWanted<AuthSession> alive(this);
    const std::shared_ptr<TokenStore> store = m_store;
    const StoreTurn turn(m_storeTail);
    co_await alive(turn.previous());
    if (!alive)
        co_return;
    // Example: token A was refused but a refresh already replaced it with B, so end(A) leaves B;
    // with no credentials in memory the store is still cleared.
    if (refusedToken && m_credentials && m_credentials->accessToken != *refusedToken)
        co_return;
    qCDebug(lcAuth) << "Ending the sign-in without the server";
    forget();
    co_await store->clear();
}

QCoro::Task<void> AuthSession::signOut()
{
    StillWanted<AuthSession> alive(this);
    const std::shared_ptr<TokenStore> store = m_store;
    const OAuthClient oauth = m_oauth;
    std::optional<Credentials> kept;
    {
        const StoreTurn turn(m_storeTail);
        co_await alive(turn.previous());
        if (!alive || !m_credentials)
            co_return;
        kept = std::exchange(m_credentials, std::nullopt);
        qCDebug(lcAuth) << "Signing out";
        forget();
        co_await store->clear();
    }
    // Outside the block the turn is already released, so the next store step can run while the
    // revocation is pending.
    if (kept->refreshToken)
        co_await oauth.revoke(*kept->refreshToken, QStringLiteral("refresh_token"), kept->clientId);
}

void AuthSession::forget()
{
    m_credentials.reset();
    ++m_generation;
}

AuthError AuthSession::authError(std::exception_ptr error)
{
    if (!error)
        return AuthError::network();
    try {
        std::rethrow_exception(error);
    } catch (const OAuthServerError&) {
        return AuthError::signedOut();
    } catch (const AuthError& authError) {
        return authError;
    } catch (const std::exception& unexpected) {
        qCWarning(lcAuth) << "The token refresh failed unexpectedly, counted as no network:" << unexpected.what();
        return AuthError::network();
    } catch (...) {
        qCWarning(lcAuth) << "The token refresh failed for an unknown reason, counted as no network";
        return AuthError::network();
    }
}

} // namespace quillmoor
