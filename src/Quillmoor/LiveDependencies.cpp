#include "LiveDependencies.h"

#include "App/FileStateStore.h"
#include "Desktop/DBusIdleTimeSource.h"
#include "Desktop/DefaultBrowser.h"
#include "Desktop/DefaultsClientIdStore.h"
#include "Desktop/LogindSleepEvents.h"
#include "Desktop/NetworkInformationReachability.h"
#include "Desktop/PortalGlobalShortcut.h"
#include "Desktop/QtKeychainBackend.h"
#include "Desktop/X11GlobalHotKey.h"
#include "Desktop/X11IdleTimeSource.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"

#include <QProcessEnvironment>
#include <QSettings>

namespace quillmoor {

namespace {

// Whether the X server sees the user's input: on an X11 session only. Under XWayland its idle
// counter and key grabs see only what goes to X windows, so Wayland takes the desktop's D-Bus services.
bool xServerSeesInput()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    if (type == u"x11")
        return true;
    return type != u"wayland" && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

std::shared_ptr<IdleTimeSource> idleTimeSource()
{
    if (xServerSeesInput())
        return std::make_shared<X11IdleTimeSource>();
    return std::make_shared<DBusIdleTimeSource>();
}

AppDependencies assemble(const QSettings& settings, std::shared_ptr<ClientIdStore> clientIdStore)
{
    AppDependencies d;
    d.config = OAuthConfig::production();
    d.config.issuer = AppDependencies::overrideURL(settings, QStringLiteral("apiURL")).value_or(d.config.issuer);
    d.webAppURL = AppDependencies::overrideURL(settings, QStringLiteral("webAppURL"))
                      .value_or(AppDependencies::defaultWebAppURL());
    d.transport = std::make_shared<NetworkTransport>();
    // The app's item ("oauth" of the application's service) in the desktop's keyring.
    d.tokenStore = std::make_shared<KeychainTokenStore>(QString::fromLatin1(KeychainTokenStore::applicationService),
        QStringLiteral("oauth"), std::make_shared<QtKeychainBackend>());
    d.clock = systemClock();
    if (std::shared_ptr<StateStore> file = FileStateStore::standard(d.clock))
        d.stateStore = std::move(file);
    else
        d.stateStore = std::make_shared<NoStateStore>();
    d.clientIdStore = std::move(clientIdStore);
    d.timeZone = QTimeZone::systemTimeZone();
    d.locale = QLocale::system();
    d.systemIntegration = true;
    d.scheduler = std::make_shared<QtScheduler>();
    d.openURL = &DefaultBrowser::open;
    d.reachability = std::make_shared<NetworkInformationReachability>();
    d.idleTime = idleTimeSource();
    d.sleepEvents = std::make_shared<LogindSleepEvents>();
    return d;
}

} // namespace

AppDependencies LiveDependencies::make()
{
    const QSettings settings(QStringLiteral("Quillmoor"), QStringLiteral("Quillmoor"));
    return assemble(settings, std::make_shared<DefaultsClientIdStore>());
}

AppDependencies LiveDependencies::make(const QString& settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return assemble(settings,
        std::make_shared<DefaultsClientIdStore>(QString::fromLatin1(DefaultsClientIdStore::defaultKey), settingsFile));
}

std::unique_ptr<GlobalHotKey> LiveDependencies::hotKey(std::function<void()> onPress)
{
    if (xServerSeesInput())
        return std::make_unique<X11GlobalHotKey>(std::move(onPress));
    return std::make_unique<PortalGlobalShortcut>(std::move(onPress));
}

} // namespace quillmoor
