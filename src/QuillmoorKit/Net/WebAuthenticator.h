#pragma once

#include "Net/AuthError.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <variant>

namespace quillmoor {

// Shows the OAuth server's authorization page in the user's default browser and reports the
// redirect back to the app. The browser cannot hand the redirect to us directly: the desktop
// starts `quillmoor <url>` for the callback scheme, that process hands the URL to the running
// app through the CallbackRelay, and the app passes it to `deliver`.
//
// Outcomes, each delivered once, on the main thread, from the event loop (never inside `start`
// or `deliver`, except the failed start): the redirect URL; AuthError::cancelled() after `cancel`;
// AuthError::failed("Sign-in didn't finish.") when no redirect came within the time limit; and,
// synchronously inside `start`, AuthError::failed("The sign-in window couldn't open.").
class WebAuthenticator : public QObject {
    Q_OBJECT

public:
    using Result = std::variant<QUrl, AuthError>;
    using Completion = std::function<void(Result)>;
    // Opens an address in the default browser; false when nothing could open it.
    using Opener = std::function<bool(const QUrl&)>;

    // After this long without a redirect the sign-in can no longer be completed.
    static constexpr std::chrono::seconds defaultTimeLimit { 1800 };

    WebAuthenticator(Opener opener, std::chrono::milliseconds timeLimit, QObject* parent = nullptr);
    ~WebAuthenticator() override;

    // Starts a new sign-in on `url` that waits for a redirect on `callbackScheme`. A sign-in still
    // running is dropped first, without reporting anything. Only http and https pages are opened.
    void start(const QUrl& url, const QString& callbackScheme, Completion completion);

    // Whether a sign-in is waiting for its redirect.
    bool hasSession() const { return bool(m_completion); }

    // Ends the waiting sign-in; its completion gets AuthError::cancelled(). Nothing when none waits.
    void cancel();

    // A redirect from the relay: taken (true) when a sign-in waits and the URL's scheme, in lower
    // case, is its callback scheme; its completion then gets the URL. Otherwise ignored (false).
    bool deliver(const QUrl& url);

private:
    void finish(Result result);

    Opener m_opener;
    std::chrono::milliseconds m_timeLimit;
    QTimer m_limit;
    QString m_callbackScheme;
    Completion m_completion;
};

} // namespace quillmoor
