/*
 * Supplies the web app's built-in root and reads a stored replacement for it, accepted only as a
 * strictly parsed absolute http or https address with a host.
 */
#include "App/AppDependencies.h"

#include <QSettings>

namespace quillmoor {

const QUrl& AppDependencies::defaultWebAppURL()
{
    // Built on the first call and kept for the program's life, so callers may hold the returned
    // reference.
    static const QUrl url(QStringLiteral("https://app.quillmoor.app"));
    return url;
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
    // Compared in lower case, so a scheme typed as HTTPS also passes.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

} // namespace quillmoor
