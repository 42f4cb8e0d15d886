#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

class QDebug;

namespace quillmoor {

// The token set of a signed-in user, as the OAuth server issued it and as the credential store
// keeps it. Its printed forms never show the tokens.
struct Credentials {
    QString accessToken; // sent as the bearer token of every REST request
    std::optional<QString> refreshToken; // buys new credentials; absent when the server gave none
    QDateTime expiresAt; // UTC; when the access token stops being valid
    QStringList scope; // the granted scopes, in the server's order
    QString clientId; // the OAuth client the tokens were issued to

    // One compact JSON object whose members are the field names; "expiresAt" is seconds since
    // 2001-01-01T00:00:00Z with a fraction, "refreshToken" is left out when absent.
    QByteArray toJson() const;
    // Throws JsonError when a member is missing, of the wrong type or out of range; unknown members
    // are ignored and a null "refreshToken" reads as absent.
    static Credentials fromJson(QByteArrayView json);

    bool operator==(const Credentials&) const = default;
};

// The reference instant of the stored expiry.
inline constexpr qint64 referenceDateMSecsSinceEpoch = 978'307'200'000; // 2001-01-01T00:00:00Z

// What logs and test output show: the tokens reduced to their presence and length.
QString redacted(const Credentials& credentials);
QDebug operator<<(QDebug debug, const Credentials& credentials);
std::ostream& operator<<(std::ostream& out, const Credentials& credentials);

} // namespace quillmoor
