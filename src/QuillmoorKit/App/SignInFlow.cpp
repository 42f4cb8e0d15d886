#include "App/SignInFlow.h"

#include "App/Logging.h"
#include "App/QueueAccount.h"
#include "App/Refresher.h"
#include "App/SyncEngine.h"
#include "Core/KitBundleToken.h"
#include "Core/TimerMath.h"
#include "Core/Uuid.h"
#include "Net/AuthSession.h"
#include "Net/AuthorizationCallback.h"
#include "Net/Logging.h"
#include "Net/OAuthClient.h"
#include "Net/OAuthServerError.h"
#include "Net/PKCE.h"

#include <QMetaObject>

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

SignInFlow::SignInFlow(Model& model, const AppState& state, const AppDependencies& dependencies, AuthSession& auth,
    const OAuthClient& oauth, WebAuthenticator& webAuth, Refresher& refresher, QueueAccount& queueAccount,
    SyncEngine& sync)
    : m_model(model)
    , m_state(state)
    , m_dependencies(dependencies)
    , m_auth(auth)
    , m_oauth(oauth)
    , m_webAuth(webAuth)
    , m_refresher(refresher)
    , m_queueAccount(queueAccount)
    , m_sync(sync)
{
}

bool SignInFlow::allowsChanges(const Credentials& credentials)
{
    return credentials.scope.contains(QString::fromLatin1(writeScope));
}

void SignInFlow::post(std::function<void()> work)
{
    // The flow is the context: a posted call is dropped when the flow (and so the model) is gone.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void SignInFlow::movePhase(AppState::Phase phase)
{
    if (m_state.phase == AppState::Phase::Ready && phase != AppState::Phase::Ready)
        m_refresher.abandon();
    m_model.setPhase(phase);
}

void SignInFlow::launch()
{
    restore(StillWanted<SignInFlow>(this));
}

QCoro::Task<> SignInFlow::restore(StillWanted<SignInFlow> wanted)
{
    if (!wanted)
        co_return;
    QCoro::Task<std::optional<Credentials>> reading = wanted->m_auth.current();
    const std::optional<Credentials> credentials = co_await wanted(reading);
    // A sign-in started from the menu while the credentials were being read has moved the phase
    // on; the launch must not undo it.
    if (!wanted || wanted->m_state.phase != AppState::Phase::Loading)
        co_return;
    if (!credentials) {
        wanted->movePhase(AppState::Phase::SignedOut);
        co_return;
    }
    wanted->m_model.setCanWrite(allowsChanges(*credentials));
    wanted->movePhase(AppState::Phase::Ready);
    wanted->m_model.afterStateChange();
    wanted->m_sync.resume();
    QCoro::Task<> refreshing = wanted->m_refresher.refresh(true);
    co_await std::move(refreshing);
}

void SignInFlow::signIn()
{
    if (m_state.phase == AppState::Phase::SigningIn)
        return;
    movePhase(AppState::Phase::SigningIn);
    m_model.setSignInError(std::nullopt);
    m_attempt.end();
    const StillWanted<SignInFlow> wanted(this, m_attempt);
    post([wanted] { start(wanted); });
}

QCoro::Task<> SignInFlow::start(StillWanted<SignInFlow> wanted)
{
    // A cancelled sign-in (or a newer one) does not open the browser any more. The model owns the
    // flow: while the flow exists, so does the model.
    if (!wanted)
        co_return;

    std::optional<QString> clientId = wanted->m_dependencies.clientIdStore->load();
    if (!clientId) {
        const std::shared_ptr<ClientIdStore> store = wanted->m_dependencies.clientIdStore;
        bool registered = false;
        try {
            QCoro::Task<QString> registering = wanted->m_oauth.registerClient();
            clientId = co_await wanted(registering);
            registered = true;
        } catch (const std::exception& error) {
            qCWarning(lcAuth) << "registering the app failed:" << error.what();
        } catch (...) {
            qCWarning(lcAuth) << "registering the app failed for an unknown reason";
        }
        // A new registration is kept even when the sign-in was abandoned meanwhile.
        if (registered)
            store->save(*clientId);
        if (!wanted)
            co_return;
        if (!registered) {
            wanted->refuse(unreachable());
            co_return;
        }
    }

    const QString verifier = PKCE::randomURLSafe(32);
    const QString state = PKCE::randomURLSafe(16);
    const OAuthConfig& config = wanted->m_oauth.config;
    wanted->m_pending = PendingSignIn { state, verifier, *clientId, wanted->m_dependencies.clock() };
    const QUrl url = authorizationURL(config, *clientId, state, PKCE::challenge(verifier));
    wanted->m_webAuth.start(url, config.callbackScheme, wanted->completion());
}

WebAuthenticator::Completion SignInFlow::completion()
{
    const QPointer<SignInFlow> self(this);
    return [self](WebAuthenticator::Result result) {
        if (!self)
            return;
        if (const QUrl* url = std::get_if<QUrl>(&result)) {
            self->post([self, url = *url] { self->finish(url); });
            return;
        }
        // Only a sign-in still waiting for its redirect can fail.
        if (!self->m_pending)
            return;
        self->movePhase(AppState::Phase::SignedOut);
        // A closed window keeps the sign-in pending: the redirect may still arrive through the
        // relay and complete it.
        const AuthError& error = std::get<AuthError>(result);
        if (error.kind() == AuthError::Kind::Failed) {
            self->m_pending.reset();
            self->m_model.setSignInError(error.message());
        }
    };
}

QCoro::Task<> SignInFlow::finish(QUrl url)
{
    if (!m_pending)
        co_return;
    // Taken before anything is awaited, so the same redirect arriving by the relay too is ignored.
    const PendingSignIn pending = *std::exchange(m_pending, std::nullopt);
    QCoro::Task<> completing = complete(StillWanted<SignInFlow>(this), std::move(url), pending);
    co_await std::move(completing);
}

void SignInFlow::cancel()
{
    m_attempt.end();
    m_pending.reset();
    m_webAuth.cancel();
    movePhase(AppState::Phase::SignedOut);
}

void SignInFlow::handleOpenURL(const QUrl& url)
{
    if (url.scheme().isEmpty() || url.scheme().toLower() != m_dependencies.config.callbackScheme)
        return;
    if (!m_pending)
        return;
    const PendingSignIn pending = *std::exchange(m_pending, std::nullopt);
    m_webAuth.cancel();

    if (TimerMath::flooredSeconds(pending.startedAt, m_dependencies.clock()) >= signInLifetimeSeconds) {
        refuse(KitBundleToken::text("That sign-in took too long. Try again.",
            "The answer of the sign-in page came back more than half an hour after it was opened."));
        return;
    }
    movePhase(AppState::Phase::SigningIn);
    const StillWanted<SignInFlow> wanted(this);
    post([wanted, url, pending] { complete(wanted, url, pending); });
}

bool SignInFlow::accepts(const AuthorizationCallback& callback, const PendingSignIn& pending)
{
    if (callback.state != pending.state) {
        refuse(KitBundleToken::text("This sign-in is out of date. Try again.",
            "The answer of the sign-in page belongs to an earlier or another sign-in."));
        return false;
    }
    const OAuthConfig& config = m_dependencies.config;
    if (callback.issuer && *callback.issuer != config.issuer.toString(QUrl::FullyEncoded)) {
        refuse(KitBundleToken::text("That answer didn't come from Quillmoor. Try again.",
            "The answer of the sign-in page names another server than Quillmoor's."));
        return false;
    }
    if (callback.error) {
        // The user's own refusal needs no sentence.
        if (*callback.error == u"access_denied")
            refuse(std::nullopt);
        else
            refuse(
                KitBundleToken::fill(KitBundleToken::text("Quillmoor couldn't connect this computer (%@).",
                                         "A sign-in refused by the server, with its OAuth error code (server_error)."),
                    { *callback.error }));
        return false;
    }
    if (!callback.code) {
        refuse(KitBundleToken::text(
            "Sign-in didn't finish. Try again.", "The answer of the sign-in page carried no authorization code."));
        return false;
    }
    return true;
}

void SignInFlow::enterReady(const Credentials& credentials)
{
    m_model.setCanWrite(allowsChanges(credentials));
    m_model.setSignInError(std::nullopt);
    // Perhaps another account: the queue waits until the refresh names the user. A refresh still
    // waiting on the earlier sign-in's answers must neither merge them nor keep this one from running.
    m_queueAccount.signedIn();
    m_refresher.abandon();
    movePhase(AppState::Phase::Ready);
    // As at launch: the tray, the reminder and the idle monitor follow a timer kept from before.
    m_model.afterStateChange();
    m_sync.resume();
}

void SignInFlow::refuse(const std::optional<QString>& message)
{
    movePhase(AppState::Phase::SignedOut);
    m_model.setSignInError(message);
}

QCoro::Task<> SignInFlow::complete(StillWanted<SignInFlow> wanted, QUrl url, PendingSignIn pending)
{
    if (!wanted)
        co_return;
    const AuthorizationCallback callback(url);
    if (!wanted->accepts(callback, pending))
        co_return;

    std::optional<Credentials> credentials;
    bool clientForgotten = false;
    // Past the exchange, what fails is keeping the credentials in the keyring.
    bool exchanged = false;
    try {
        QCoro::Task<Credentials> exchanging = wanted->m_oauth.exchange(
            *callback.code, pending.verifier, pending.clientId, wanted->m_dependencies.clock());
        Credentials fresh = co_await wanted(exchanging);
        if (!wanted)
            co_return;
        exchanged = true;
        QCoro::Task<void> handing = wanted->m_auth.signedIn(fresh);
        co_await wanted(handing);
        credentials = std::move(fresh);
    } catch (const OAuthServerError& refusal) {
        qCWarning(lcAuth) << "the code exchange was refused:" << refusal.code();
        clientForgotten = refusal.code() == u"invalid_client";
    } catch (const std::exception& error) {
        qCWarning(lcAuth) << (exchanged ? "storing the sign-in failed:" : "finishing the sign-in failed:")
                          << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "finishing the sign-in failed for an unknown reason";
    }
    if (!wanted)
        co_return;
    if (!credentials) {
        if (clientForgotten) {
            wanted->m_dependencies.clientIdStore->clear();
            wanted->refuse(KitBundleToken::text("Quillmoor forgot this computer. Sign in again.",
                "The server no longer knows this app's registration; the next sign-in registers it again."));
        } else if (exchanged) {
            // On Linux a locked keyring, or none running at all, is a common trap of a first run.
            wanted->refuse(KitBundleToken::text("Couldn't save your sign-in: no keyring is running, or it's locked. "
                                                "Start or unlock your keyring (such as GNOME Keyring), then try again.",
                "The sign-in worked but the desktop's password store (a Secret Service such as GNOME Keyring or "
                "KWallet) refused to keep it: none runs, or it is locked."));
        } else {
            wanted->refuse(KitBundleToken::text("Couldn't finish signing in. Check your connection, then try again.",
                "The authorization code could not be traded for a sign-in."));
        }
        co_return;
    }

    wanted->enterReady(*credentials);
    QCoro::Task<> refreshing = wanted->m_refresher.refresh(true);
    co_await wanted(refreshing);
    if (wanted && !wanted->m_state.canWrite)
        wanted->m_model.showBanner(
            KitBundleToken::text("Read-only: you unticked « Allow changes ». Sign in again to start timers.",
                "« Allow changes » is the checkbox on the web consent page, which is in English: keep it as is."),
            true);
}

void SignInFlow::signOut()
{
    if (m_signingOut)
        return;
    // From here until the data is gone, no answer of the ending sign-in reaches the model and no
    // refusal of it counts as the server ending the sign-in.
    m_signingOut = true;
    m_refresher.abandon();
    const StillWanted<SignInFlow> wanted(this);
    post([wanted] { runSignOut(wanted); });
}

QCoro::Task<> SignInFlow::runSignOut(StillWanted<SignInFlow> wanted)
{
    if (!wanted)
        co_return;
    try {
        QCoro::Task<void> ending = wanted->m_auth.signOut();
        co_await wanted(ending);
    } catch (const std::exception& error) {
        // The credentials are gone from memory whatever the store or the server answered.
        qCWarning(lcAuth) << "signing out on the server failed:" << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "signing out on the server failed for an unknown reason";
    }
    if (!wanted)
        co_return;
    wanted->m_model.forgetAccount();
    wanted->m_queueAccount.signedOut();
    wanted->movePhase(AppState::Phase::SignedOut);
    wanted->m_signingOut = false;
    wanted->m_model.setIdlePrompt(std::nullopt);
    wanted->m_model.afterStateChange();
}

void SignInFlow::checkEnded()
{
    const StillWanted<SignInFlow> wanted(this);
    post([wanted] {
        const auto check = [](StillWanted<SignInFlow> flow) -> QCoro::Task<> {
            if (!flow)
                co_return;
            QCoro::Task<std::optional<Credentials>> reading = flow->m_auth.current();
            const std::optional<Credentials> credentials = co_await flow(reading);
            if (flow && !credentials)
                flow->endedRemotely();
        };
        check(wanted);
    });
}

void SignInFlow::endedRemotely()
{
    // A sign-out of the user's own that waits for its revocation is no ending by the server.
    if (m_state.phase != AppState::Phase::Ready || m_signingOut)
        return;
    qCWarning(lcAuth) << "the server ended the sign-in; local changes are kept";
    movePhase(AppState::Phase::SignedOut);
    m_queueAccount.signedOut();
    m_refresher.abandon();
    m_model.setSignInError(
        KitBundleToken::text("Your Quillmoor sign-in ended. Sign in again: changes made on this computer are kept.",
            "The server refused the sign-in; the entries and changes on this computer stay and are sent after the next "
            "sign-in."));
    // The server forgot the app's registration too: the next sign-in registers again.
    if (m_auth.clientWasForgotten())
        m_dependencies.clientIdStore->clear();
    m_model.afterStateChange();
}

} // namespace quillmoor
