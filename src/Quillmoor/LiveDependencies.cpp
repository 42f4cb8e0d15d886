#include "LiveDependencies.h"

#include "App/FileStateStore.h"
#include "Desktop/CompositedWindowSystem.h"
#include "Desktop/DBusIdleTimeSource.h"
#include "Desktop/DefaultBrowser.h"
#include "Desktop/DefaultsClientIdStore.h"
#include "Desktop/HeapTrimmingTransport.h"
#include "Desktop/IdleTimeSourceChain.h"
#include "Desktop/LogindSleepEvents.h"
#include "Desktop/NetworkInformationReachability.h"
#include "Desktop/PortalGlobalShortcut.h"
#include "Desktop/QtKeychainBackend.h"
#include "Desktop/WaylandIdleTimeSource.h"
#include "Desktop/X11GlobalHotKey.h"
#include "Desktop/X11IdleTimeSource.h"
#include "Desktop/X11WindowSystem.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSettings>

#include <vector>

namespace quillmoor {

namespace {

// How long the user has been away from the input, where the session tells.
std::shared_ptr<IdleTimeSource> idleTimeSource(const DesktopSession& session)
{
    if (session.xServerSeesInput())
        return std::make_shared<X11IdleTimeSource>();
    // Under Wayland (with or without XWayland) the desktop's own: GNOME's idle monitor, else the
    // compositor's idle notifications (KDE Plasma, wlroots desktops), else the screen saver
    // service where it answers.
    std::vector<std::unique_ptr<ProbingIdleTimeSource>> sources;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    sources.push_back(
        std::make_unique<DBusIdleTimeSource>(bus, QList { DBusIdleTimeSource::Service::mutterIdleMonitor() }));
    if (session.kind == DesktopSession::Kind::wayland)
        sources.push_back(std::make_unique<WaylandIdleTimeSource>());
    sources.push_back(std::make_unique<DBusIdleTimeSource>(bus, QList { DBusIdleTimeSource::Service::screenSaver() }));
    return std::make_shared<IdleTimeSourceChain>(std::move(sources));
}

AppDependencies assemble(
    const QSettings& settings, std::shared_ptr<ClientIdStore> clientIdStore, const DesktopSession& session)
{
    AppDependencies d;
    d.config = OAuthConfig::production();
    d.config.issuer = AppDependencies::overrideURL(settings, QStringLiteral("apiURL")).value_or(d.config.issuer);
    d.webAppURL = AppDependencies::overrideURL(settings, QStringLiteral("webAppURL"))
                      .value_or(AppDependencies::defaultWebAppURL());
    // What a refresh reads and frees again goes back to the system once the answers are handled.
    d.transport = std::make_shared<HeapTrimmingTransport>(std::make_shared<NetworkTransport>());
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
    d.idleTime = idleTimeSource(session);
    d.sleepEvents = std::make_shared<LogindSleepEvents>();
    return d;
}

} // namespace

AppDependencies LiveDependencies::make(const DesktopSession& session)
{
    const QSettings settings(QStringLiteral("Quillmoor"), QStringLiteral("Quillmoor"));
    return assemble(settings, std::make_shared<DefaultsClientIdStore>(), session);
}

AppDependencies LiveDependencies::make(const QString& settingsFile, const DesktopSession& session)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return assemble(settings,
        std::make_shared<DefaultsClientIdStore>(QString::fromLatin1(DefaultsClientIdStore::defaultKey), settingsFile),
        session);
}

std::unique_ptr<GlobalHotKey> LiveDependencies::hotKey(const DesktopSession& session)
{
    if (session.xServerSeesInput())
        return std::make_unique<X11GlobalHotKey>();
    // The desktop's portal where it really binds; when it does not, it says why, and quick add stays
    // reachable through quillmoor --quick-add, which the desktop's keyboard settings can bind.
    return std::make_unique<PortalGlobalShortcut>();
}

std::unique_ptr<WindowSystem> LiveDependencies::windowSystem()
{
    // X11 also under XWayland, where the compositor reads the same requests of X clients.
    if (QGuiApplication::platformName() == u"xcb")
        return std::make_unique<X11WindowSystem>();
    return std::make_unique<CompositedWindowSystem>();
}

} // namespace quillmoor
