#pragma once

#include "Net/Credentials.h"
#include "Net/HTTPTransport.h"
#include "Net/OAuthConfig.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace quillmoor {

// The app's only talker to the OAuth server: registration as a public client (no secret, ever),
// the authorization-code exchange, the refresh and the best-effort revocation. A value without
// state of its own; copies share the transport. Every call copies what it needs, so a call may
// outlive the value it was made on.
//
// Failures: AuthError::network() when no answer came (or 429, 5xx), AuthError::failed() with a
// sentence for an APIError of the transport or an answer that cannot be read, OAuthServerError for
// any other refusal.
struct OAuthClient {
    using FormPairs = QList<QPair<QString, QString>>;

    OAuthConfig config;
    std::shared_ptr<HTTPTransport> transport;

    // Registers the app (config.clientName and config.redirectURI) and returns the new client id.
    QCoro::Task<QString> registerClient() const;
    // Trades an authorization code for credentials; `now` is when the caller read its clock.
    QCoro::Task<Credentials> exchange(QString code, QString verifier, QString clientId, QDateTime now) const;
    // Trades the refresh token of `credentials` for new ones; an answer without a refresh token or a
    // scope keeps the previous ones. Without a refresh token, fails with AuthError::signedOut()
    // before sending anything.
    QCoro::Task<Credentials> refresh(Credentials credentials, QDateTime now) const;
    // Asks the server to revoke `token`; returns when the request has finished or failed, never fails.
    QCoro::Task<void> revoke(QString token, QString hint, QString clientId) const;

    // The form body of `pairs` in their order: "name=value" joined by "&", each side percent-encoded
    // byte by byte (UTF-8) except the RFC 3986 unreserved characters; a space becomes "%20".
    static QByteArray formBody(const FormPairs& pairs);
};

} // namespace quillmoor
