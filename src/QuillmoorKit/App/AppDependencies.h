#pragma once

#include "App/IdleTimeSource.h"
#include "App/Reachability.h"
#include "App/Scheduler.h"
#include "App/SleepEvents.h"
#include "App/StateStore.h"
#include "Core/Clock.h"
#include "Net/ClientIdStore.h"
#include "Net/HTTPTransport.h"
#include "Net/OAuthConfig.h"
#include "Net/TokenStore.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quillmoor {

// Everything the app model takes from outside, handed over as one value when the model is made, so
// that the model runs as well on in-memory stores, a fixed clock and manual timers as on the
// desktop's services. Copies share the services (stores, transport, timers, monitors).
struct AppDependencies {
    // Opens an address in the user's default browser; false when nothing could open it.
    using URLOpener = std::function<bool(const QUrl&)>;

    OAuthConfig config; // the OAuth server, whose issuer is also the root of the REST API
    QUrl webAppURL; // root of the service's web app
    std::shared_ptr<HTTPTransport> transport;
    std::shared_ptr<TokenStore> tokenStore;
    std::shared_ptr<StateStore> stateStore;
    std::shared_ptr<ClientIdStore> clientIdStore;
    Clock clock; // read afresh at every use; callable from any thread
    QTimeZone timeZone; // where today and every local day are computed
    QLocale locale; // date formatting of the away-time card
    // True: the model runs the desktop services (reachability, timed refresh, the reminder, the
    // idle monitor, banner dismissal and the tray's clock); false: it runs without them.
    bool systemIntegration = true;
    // When set, the ticking views draw once at this instant instead of following the clock.
    std::optional<QDateTime> fixedNow;

    // The services behind the system integration, injectable so tests drive them.
    std::shared_ptr<Scheduler> scheduler; // every timer of the model and its monitors
    URLOpener openURL; // pages of the web app and the sign-in page
    std::shared_ptr<Reachability> reachability;
    std::shared_ptr<IdleTimeSource> idleTime; // how long the user has been away from the input
    std::shared_ptr<SleepEvents> sleepEvents; // when the computer sleeps and wakes
    // The sync engine's draws for its backoffs, from 0 to 1; the system's generator when empty.
    // Tests that replay a schedule give a seeded one.
    std::function<double()> random;

    // The built-in root of the web app.
    static const QUrl& defaultWebAppURL();

    // A stored override: an absolute http or https address with a host; anything else (nothing
    // stored, an empty or unreadable text, a relative or other-scheme address) gives nullopt.
    static std::optional<QUrl> overrideURL(const QSettings& settings, const QString& key);
};

} // namespace quillmoor
