#pragma once

#include <QString>
#include <QUrl>

#include <iosfwd>
#include <optional>

namespace quillmoor {

// What the authorization server put into the redirect's query.
struct AuthorizationCallback {
    std::optional<QString> code; // "code": the authorization code (a secret: never printed)
    std::optional<QString> state; // "state": echoed back from the authorization request
    std::optional<QString> error; // "error": the OAuth error code of a refused authorization
    std::optional<QString> issuer; // "iss": the authorization server's issuer identifier

    // Reads the raw query: items split at "&", each at its first "=", both sides percent-decoded
    // ("+" stays "+"). The first item of a name wins; an item without "=" counts as having no value.
    // Names compare exactly. Never fails: anything missing is absent.
    explicit AuthorizationCallback(const QUrl& url);
    AuthorizationCallback() = default;

    bool operator==(const AuthorizationCallback&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AuthorizationCallback& callback);

} // namespace quillmoor
