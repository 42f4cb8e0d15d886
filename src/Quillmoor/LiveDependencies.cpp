#include "LiveDependencies.h"

#include "App/FileStateStore.h"
#include "Desktop/DefaultBrowser.h"
#include "Desktop/DefaultsClientIdStore.h"
#include "Desktop/LogindSleepEvents.h"
#include "Desktop/NetworkInformationReachability.h"
#include "Desktop/QtKeychainBackend.h"
#include "Desktop/X11IdleTimeSource.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"

#include <QSettings>

namespace quillmoor {

namespace {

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
    d.idleTime = std::make_shared<X11IdleTimeSource>();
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

} // namespace quillmoor
