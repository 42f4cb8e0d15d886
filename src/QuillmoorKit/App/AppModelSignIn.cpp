#include "App/AppModel.h"

#include "App/Logging.h"
#include "App/Refresher.h"
#include "Core/KitBundleToken.h"
#include "Core/TimerMath.h"
#include "Net/AuthorizationCallback.h"
#include "Net/Logging.h"
#include "Net/OAuthServerError.h"
#include "Net/PKCE.h"

#include <algorithm>
#include <exception>

namespace quillmoor {

namespace {

// A redirect delivered this long after the authorization request was made is refused.
constexpr qint64 signInLifetimeSeconds = 1800;

// The authorization page with the request's seven items in their order. Values are
// percent-encoded except the unreserved characters and ":" and "/", which the scope and the
// redirect address carry as they are; a space becomes "%20".
QUrl authorizationURL(
    const OAuthConfig& config, const QString& clientId, const QString& state, const QString& challenge)
{
    const QList<QPair<QString, QString>> items {
        { QStringLiteral("response_type"), QStringLiteral("code") },
        { QStringLiteral("client_id"), clientId },
        { QStringLiteral("redirect_uri"), config.redirectURI },
        { QStringLiteral("scope"), config.scope },
        { QStringLiteral("state"), state },
        { QStringLiteral("code_challenge"), challenge },
        { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value, ":/");
    }
    QUrl url = config.endpoint(QStringLiteral("oauth/authorize"));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QString unreachable()
{
    return KitBundleToken::text("Couldn't reach Quillmoor. Check your connection, then try again.",
        "Signing in could not start because the server could not be reached.");
}

} // namespace

void AppModel::signIn()
{
    if (m_phase == Phase::SigningIn)
        return;
    setPhase(Phase::SigningIn);
    setSignInError(std::nullopt);
    const quint64 attempt = ++m_signInAttempt;
    const QPointer<AppModel> self(this);
    post([self, attempt] { startSignIn(self, attempt); });
}

QCoro::Task<> AppModel::startSignIn(QPointer<AppModel> self, quint64 attempt)
{
    // A cancelled sign-in (or a newer one) does not open the browser any more.
    const auto current = [&] { return self && self->m_signInAttempt == attempt; };
    if (!current())
        co_return;

    std::optional<QString> clientId = self->m_dependencies.clientIdStore->load();
    if (!clientId) {
        const std::shared_ptr<ClientIdStore> store = self->m_dependencies.clientIdStore;
        bool registered = false;
        try {
            QCoro::Task<QString> registering = self->m_oauth.registerClient();
            clientId = co_await std::move(registering);
            registered = true;
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "registering the app failed:" << error.what();
        } catch (...) {
            qCWarning(lcAuth) << "registering the app failed for an unknown reason";
        }
        // A new registration is kept even when the sign-in was abandoned meanwhile.
        if (registered)
            store->save(*clientId);
        if (!current())
            co_return;
        if (!registered) {
            self->refuseSignIn(unreachable());
            co_return;
        }
    }

    const QString verifier = PKCE::randomURLSafe(32);
    const QString state = PKCE::randomURLSafe(16);
    self->m_pendingSignIn = PendingSignIn { state, verifier, *clientId, self->m_dependencies.clock() };
    const QUrl url = authorizationURL(self->m_oauth.config, *clientId, state, PKCE::challenge(verifier));
    self->m_webAuth->start(url, self->m_oauth.config.callbackScheme, self->signInCompletion());
}

WebAuthenticator::Completion AppModel::signInCompletion()
{
    const QPointer<AppModel> self(this);
    return [self](WebAuthenticator::Result result) {
        if (!self)
            return;
        if (const QUrl* url = std::get_if<QUrl>(&result)) {
            self->post([self, url = *url] { self->finishSignIn(url); });
            return;
        }
        // Only a sign-in still waiting for its redirect can fail.
        if (!self->m_pendingSignIn)
            return;
        self->setPhase(Phase::SignedOut);
        // A closed window keeps the sign-in pending: the redirect may still arrive through the
        // relay and complete it.
        const AuthError& error = std::get<AuthError>(result);
        if (error.kind() == AuthError::Kind::Failed) {
            self->m_pendingSignIn.reset();
            self->setSignInError(error.message());
        }
    };
}

QCoro::Task<> AppModel::finishSignIn(QUrl url)
{
    if (!m_pendingSignIn)
        co_return;
    // Taken before anything is awaited, so the same redirect arriving by the relay too is ignored.
    const PendingSignIn pending = *std::exchange(m_pendingSignIn, std::nullopt);
    QCoro::Task<> completing = complete(this, std::move(url), pending);
    co_await std::move(completing);
}

void AppModel::cancelSignIn()
{
    ++m_signInAttempt;
    m_pendingSignIn.reset();
    m_webAuth->cancel();
    setPhase(Phase::SignedOut);
}

void AppModel::handleOpenURL(const QUrl& url)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != m_dependencies.config.callbackScheme)
        return;
    if (!m_pendingSignIn)
        return;
    const PendingSignIn pending = *std::exchange(m_pendingSignIn, std::nullopt);
    m_webAuth->cancel();

    if (TimerMath::flooredSeconds(pending.startedAt, m_dependencies.clock()) >= signInLifetimeSeconds) {
        refuseSignIn(KitBundleToken::text("That sign-in took too long. Try again.",
            "The answer of the sign-in page came back more than half an hour after it was opened."));
        return;
    }
    setPhase(Phase::SigningIn);
    const QPointer<AppModel> self(this);
    post([self, url, pending] { complete(self, url, pending); });
}

void AppModel::refuseSignIn(const std::optional<QString>& message)
{
    setPhase(Phase::SignedOut);
    setSignInError(message);
}

QCoro::Task<> AppModel::complete(QPointer<AppModel> self, QUrl url, PendingSignIn pending)
{
    if (!self)
        co_return;
    const AuthorizationCallback callback(url);
    if (callback.state != pending.state) {
        self->refuseSignIn(KitBundleToken::text("This sign-in is out of date. Try again.",
            "The answer of the sign-in page belongs to an earlier or another sign-in."));
        co_return;
    }
    const OAuthConfig& config = self->m_dependencies.config;
    if (callback.issuer && *callback.issuer != config.issuer.toString(QUrl::FullyEncoded)) {
        self->refuseSignIn(KitBundleToken::text("That answer didn't come from Quillmoor. Try again.",
            "The answer of the sign-in page names another server than Quillmoor's."));
        co_return;
    }
    if (callback.error) {
        // The user's own refusal needs no sentence.
        if (*callback.error == u"access_denied")
            self->refuseSignIn(std::nullopt);
        else
            self->refuseSignIn(KitBundleToken::text("Quillmoor couldn't connect this computer (%@).",
                "A sign-in refused by the server, with its OAuth error code (server_error).", *callback.error));
        co_return;
    }
    if (!callback.code) {
        self->refuseSignIn(KitBundleToken::text(
            "Sign-in didn't finish. Try again.", "The answer of the sign-in page carried no authorization code."));
        co_return;
    }

    std::optional<Credentials> credentials;
    bool clientForgotten = false;
    try {
        QCoro::Task<Credentials> exchanging
            = self->m_oauth.exchange(*callback.code, pending.verifier, pending.clientId, self->m_dependencies.clock());
        Credentials fresh = co_await std::move(exchanging);
        if (!self)
            co_return;
        QCoro::Task<void> handing = self->m_auth->signedIn(fresh);
        co_await std::move(handing);
        credentials = std::move(fresh);
    } catch (const OAuthServerError& refusal) {
        qCWarning(lcAuth) << "the code exchange was refused:" << refusal.code();
        clientForgotten = refusal.code() == u"invalid_client";
    } catch (const std::exception& error) {
        qCWarning(lcAuth) << "finishing the sign-in failed:" << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "finishing the sign-in failed for an unknown reason";
    }
    if (!self)
        co_return;
    if (!credentials) {
        if (clientForgotten) {
            self->m_dependencies.clientIdStore->clear();
            self->refuseSignIn(KitBundleToken::text("Quillmoor forgot this computer. Sign in again.",
                "The server no longer knows this app's registration; the next sign-in registers it again."));
        } else {
            self->refuseSignIn(
                KitBundleToken::text("Couldn't finish signing in. Check your connection, then try again.",
                    "The authorization code could not be traded for a sign-in, or the sign-in could not be stored."));
        }
        co_return;
    }

    self->setCanWrite(credentials->scope.contains(QString::fromLatin1(writeScope)));
    self->setSignInError(std::nullopt);
    // Perhaps another account: the queue waits until the refresh names the user. A refresh still
    // waiting on the earlier sign-in's answers must neither merge them nor keep this one from running.
    self->m_confirmedUser.reset();
    self->m_refresher->abandon();
    self->setPhase(Phase::Ready);
    // As at launch: the menu bar, the reminder and the idle monitor follow a timer kept from before.
    self->afterStateChange();
    self->m_sync->resume();
    QCoro::Task<> refreshing = self->m_refresher->refresh(true);
    co_await std::move(refreshing);
    if (self && !self->m_canWrite)
        self->showBanner(
            KitBundleToken::text("Read-only: you unticked « Allow changes ». Sign in again to start timers.",
                "« Allow changes » is the checkbox on the web consent page, which is in English: keep it as is."),
            true);
}

void AppModel::signOut()
{
    if (m_signingOut)
        return;
    // From here until the data is gone, no answer of the ending sign-in reaches the model and no
    // refusal of it counts as the server ending the sign-in.
    m_signingOut = true;
    m_refresher->abandon();
    const QPointer<AppModel> self(this);
    post([self] { runSignOut(self); });
}

QCoro::Task<> AppModel::runSignOut(QPointer<AppModel> self)
{
    try {
        QCoro::Task<void> ending = self->m_auth->signOut();
        co_await std::move(ending);
    } catch (const std::exception& error) {
        // The credentials are gone from memory whatever the store or the server answered.
        qCWarning(lcAuth) << "signing out on the server failed:" << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "signing out on the server failed for an unknown reason";
    }
    if (!self)
        co_return;
    self->setOutbox({});
    self->setEntries({});
    self->setCatalog(Catalog::empty);
    self->setProfile(std::nullopt);
    self->setAccount(std::nullopt);
    self->setPendingIdle(std::nullopt);
    self->m_confirmedUser.reset();
    self->setQuickAddText(QString());
    self->setShowSettings(false);
    self->m_dependencies.stateStore->clear();
    self->setPhase(Phase::SignedOut);
    self->m_signingOut = false;
    Q_EMIT self->idlePromptToggled(false);
    self->afterStateChange();
}

void AppModel::checkSignInEnded()
{
    const QPointer<AppModel> self(this);
    post([self] {
        const auto check = [](QPointer<AppModel> model) -> QCoro::Task<> {
            QCoro::Task<std::optional<Credentials>> reading = model->m_auth->current();
            const std::optional<Credentials> credentials = co_await std::move(reading);
            if (model && !credentials)
                model->signedOutRemotely();
        };
        check(self);
    });
}

void AppModel::signedOutRemotely()
{
    // A sign-out of the user's own that waits for its revocation is no ending by the server.
    if (m_phase != Phase::Ready || m_signingOut)
        return;
    qCWarning(lcAuth) << "the server ended the sign-in; local changes are kept";
    setPhase(Phase::SignedOut);
    m_confirmedUser.reset();
    m_refresher->abandon();
    setSignInError(
        KitBundleToken::text("Your Quillmoor sign-in ended. Sign in again: changes made on this computer are kept.",
            "The server refused the sign-in; the entries and changes on this computer stay and are sent after the next "
            "sign-in."));
    // The server forgot the app's registration too: the next sign-in registers again.
    if (m_auth->clientWasForgotten())
        m_dependencies.clientIdStore->clear();
    afterStateChange();
}

bool AppModel::maySend() const
{
    return !m_profile || m_confirmedUser == m_profile->userId;
}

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
