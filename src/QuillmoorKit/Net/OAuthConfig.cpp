/*
 * Holds the built-in client settings in a function-local static that is built once, on the first
 * call, and forms endpoint URLs by appending a path to the issuer.
 */
#include "Net/OAuthConfig.h"

#include "Net/URLPath.h"

namespace quillmoor {

const OAuthConfig& OAuthConfig::production()
{
    static const OAuthConfig config {
        QUrl(QStringLiteral("https://api.quillmoor.app")),
        QStringLiteral("quillmoor://oauth/callback"),
        QStringLiteral("quillmoor"),
        QString::fromUtf8(registeredClientName),
        QStringLiteral("quillmoor:read quillmoor:write offline_access"),
    };
    return config;
}

QUrl OAuthConfig::endpoint(const QString& path) const
{
    return URLPath::appending(issuer, path);
}

} // namespace quillmoor
