#pragma once

#include <QString>
#include <QUrl>

namespace quillmoor {

// The settings of the app's OAuth client. `issuer` is also the root of the REST API.
struct OAuthConfig {
    // The name the app registers under and names itself by in its User-Agent. The service's
    // consent page shows it, so it keeps this form on every platform.
    static constexpr char registeredClientName[] = "Quillmoor for Mac";

    QUrl issuer; // root of the OAuth server; request paths are appended to it
    QString redirectURI; // sent at registration, in the authorization request and in the code exchange
    QString callbackScheme; // the URL scheme on which the redirect is accepted
    QString clientName; // the display name sent at registration
    QString scope; // space-separated scopes asked for in the authorization request

    // The built-in settings: the service's own server and the "quillmoor" redirect.
    static const OAuthConfig& production();

    // `issuer` with `path` appended as further path segments ("oauth/token").
    QUrl endpoint(const QString& path) const;

    bool operator==(const OAuthConfig&) const = default;
};

} // namespace quillmoor
