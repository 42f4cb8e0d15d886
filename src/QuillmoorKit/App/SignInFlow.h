#pragma once

#include "App/AppDependencies.h"
#include "App/AppState.h"
#include "Net/StillWanted.h"
#include "Net/WebAuthenticator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillmoor {

class AuthSession;
class QueueAccount;
class Refresher;
class SyncEngine;
struct AuthorizationCallback;
struct Credentials;
struct OAuthClient;

// Signing in and out for the model that owns it: registers the app when no client id is stored,
// opens the authorization page, checks the redirect and trades its code for credentials; signs out
// on the server and then empties the model; notices when the server ended the sign-in. Its state is
// the pending sign-in, the current attempt and whether a sign-out is under way; what the user sees
// (phase, error line, data) is the model's.
class SignInFlow : public QObject {
public:
    // What signing in and out writes into the model.
    class Model {
    public:
        virtual void setPhase(AppState::Phase phase) = 0;
        virtual void setCanWrite(bool canWrite) = 0;
        virtual void setSignInError(const std::optional<QString>& error) = 0;
        // Empties the model of the account's data and forgets the saved state.
        virtual void forgetAccount() = 0;
        // The away-time question asked or withdrawn; the delegate is told even when nothing was asked.
        virtual void setIdlePrompt(const std::optional<IdlePrompt>& prompt) = 0;
        virtual void afterStateChange() = 0;
        virtual void showBanner(const QString& text, bool isError, std::optional<QString> undoKey = std::nullopt) = 0;

    protected:
        ~Model() = default;
    };

    // The scope that allows changes.
    static constexpr const char* writeScope = "quillmoor:write";

    // `state` is the model's, read afresh at every use; the others outlive the flow.
    SignInFlow(Model& model, const AppState& state, const AppDependencies& dependencies, AuthSession& auth,
        const OAuthClient& oauth, WebAuthenticator& webAuth, Refresher& refresher, QueueAccount& queueAccount,
        SyncEngine& sync);

    // The launch's decision from the stored credentials: signed out without them, otherwise ready
    // with the scope they grant, followed by a forced refresh. A sign-in started meanwhile stays.
    void launch();
    // Registers the app when needed, then opens the authorization page in the browser. Ignored
    // while a sign-in is in progress.
    void signIn();
    // Abandons the sign-in in progress.
    void cancel();
    // A redirect that reached the app by another road (the relay, when the web authenticator no
    // longer waits): taken only for the callback scheme, a pending sign-in younger than 1800 s, once.
    void handleOpenURL(const QUrl& url);
    // Forgets the sign-in (revoking it on the server) and then every local trace of the account.
    // Returns at once; the work runs in a task.
    void signOut();
    // Whether a sign-out is under way (its revocation not yet answered).
    bool isSigningOut() const { return m_signingOut; }
    // After an authorization failure: when the token session holds no credentials any more, the
    // server has ended the sign-in.
    void checkEnded();
    // Whether the credentials, once the app holds them, allow changes.
    static bool allowsChanges(const Credentials& credentials);

private:
    struct PendingSignIn {
        QString state; // sent in the authorization request; the redirect must bring it back
        QString verifier; // the PKCE code verifier
        QString clientId; // the client id the request was made for
        QDateTime startedAt;

        bool operator==(const PendingSignIn&) const = default;
    };

    static QCoro::Task<> restore(StillWanted<SignInFlow> wanted);
    static QCoro::Task<> start(StillWanted<SignInFlow> wanted);
    WebAuthenticator::Completion completion();
    // The redirect the web authenticator reported; handled once.
    QCoro::Task<> finish(QUrl url);
    static QCoro::Task<> complete(StillWanted<SignInFlow> wanted, QUrl url, PendingSignIn pending);
    // Whether the sign-in page's answer belongs to this sign-in, comes from our server and carries
    // a code; otherwise the sign-in is refused, with the reason the user is shown.
    bool accepts(const AuthorizationCallback& callback, const PendingSignIn& pending);
    // The code was traded and the credentials stored: the model is signed in and ready.
    void enterReady(const Credentials& credentials);
    void refuse(const std::optional<QString>& message);
    // The phase moves on; a refresh still waiting for answers belongs to a sign-in that ends with the ready phase.
    void movePhase(AppState::Phase phase);
    void post(std::function<void()> work);
    static QCoro::Task<> runSignOut(StillWanted<SignInFlow> wanted);
    void endedRemotely();

    Model& m_model;
    const AppState& m_state;
    const AppDependencies& m_dependencies;
    AuthSession& m_auth;
    const OAuthClient& m_oauth;
    WebAuthenticator& m_webAuth;
    Refresher& m_refresher;
    QueueAccount& m_queueAccount;
    SyncEngine& m_sync;
    std::optional<PendingSignIn> m_pending;
    // Ended at every signIn() and cancel(): the task of an earlier attempt stops.
    Occasion m_attempt;
    bool m_signingOut = false;
};

} // namespace quillmoor
