#include "App/AppDependencies.h"

#include "App/FileStateStore.h"
#include "App/LogindSleepEvents.h"
#include "App/NetworkInformationReachability.h"
#include "App/X11IdleTimeSource.h"
#include "Net/DefaultsClientIdStore.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"
#include "Net/WebAuthenticator.h"

#include <QSettings>

namespace quillmoor {

namespace {

AppDependencies assemble(const QSettings& settings, std::shared_ptr<ClientIdStore> clientIdStore)
{
    AppDependencies d;
    d.config = OAuthConfig::production();
    d.config.issuer = AppDependencies::overrideURL(settings, QStringLiteral("apiURL")).value_or(d.config.issuer);
    d.webAppURL = AppDependencies::overrideURL(settings, QStringLiteral("webAppURL")).value_or(AppDependencies::defaultWebAppURL());
    d.transport = std::make_shared<NetworkTransport>();
    d.tokenStore = KeychainTokenStore::production();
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
    d.openURL = &WebAuthenticator::openInBrowser;
    d.reachability = std::make_shared<NetworkInformationReachability>();
    d.idleTime = std::make_shared<X11IdleTimeSource>();
    d.sleepEvents = std::make_shared<LogindSleepEvents>();
    return d;
}

} // namespace

const QUrl& AppDependencies::defaultWebAppURL()
{
    static const QUrl url(QStringLiteral("https://app.quillmoor.app"));
    return url;
}

AppDependencies AppDependencies::live()
{
    const QSettings settings(QStringLiteral("Quillmoor"), QStringLiteral("Quillmoor"));
    return assemble(settings, std::make_shared<DefaultsClientIdStore>());
}

AppDependencies AppDependencies::live(const QString& settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    return assemble(settings, std::make_shared<DefaultsClientIdStore>(QString::fromLatin1(DefaultsClientIdStore::defaultKey), settingsFile));
}

std::optional<QUrl> AppDependencies::overrideURL(const QSettings& settings, const QString& key)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

} // namespace quillmoor
