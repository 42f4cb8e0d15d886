#pragma once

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

class AppModel;

// Signing in and out for the model that owns it: registers the app when no client id is stored,
// opens the authorization page, checks the redirect and trades its code for credentials; signs out
// on the server and then empties the model; notices when the server ended the sign-in. Its state is
// the pending sign-in, the attempt counter and whether a sign-out is under way; what the user sees
// (phase, error line, data) is the model's.
class SignInFlow : public QObject {
public:
    explicit SignInFlow(AppModel& model);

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

private:
    struct PendingSignIn {
        QString state; // sent in the authorization request; the redirect must bring it back
        QString verifier; // the PKCE code verifier
        QString clientId; // the client id the request was made for
        QDateTime startedAt;

        bool operator==(const PendingSignIn&) const = default;
    };

    static QCoro::Task<> restore(QPointer<SignInFlow> self);
    static QCoro::Task<> start(QPointer<SignInFlow> self, quint64 attempt);
    WebAuthenticator::Completion completion();
    // The redirect the web authenticator reported; handled once.
    QCoro::Task<> finish(QUrl url);
    static QCoro::Task<> complete(QPointer<SignInFlow> self, QUrl url, PendingSignIn pending);
    void refuse(const std::optional<QString>& message);
    static QCoro::Task<> runSignOut(QPointer<SignInFlow> self);
    void endedRemotely();

    AppModel& m_model;
    std::optional<PendingSignIn> m_pending;
    // Changes at every signIn() and cancel(): a sign-in task of an older value stops.
    quint64 m_attempt = 0;
    bool m_signingOut = false;
};

} // namespace quillmoor
