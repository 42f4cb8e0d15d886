/*
 * Keeps the whole OAuth exchange in the shared FakeState. Registration stores a client under a new
 * id. Authorization checks the client and redirect address, then stores a one-use code with the
 * PKCE challenge, the scopes and the user, and answers with a redirect shaped by the state's
 * authorize mode. The token path parses the form, checks the client and branches on grant_type:
 * the code exchange spends the code and issues an access token, plus a refresh token when
 * "offline_access" was granted; the refresh reuses or rotates it, and a form with a token but no
 * grant_type revokes. Access tokens go into state.accessTokens, where the REST routes look them
 * up.
 */
#include "fakeservice/FakeService.h"

#include "Core/JsonReader.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QUrl>

// The OAuth server as the service runs it: dynamic registration of public clients, an
// authorization page that approves at once (or answers as the test's mode says), and the token
// path for the code exchange with PKCE (S256), the refresh with rotation and the revocation.
// Errors are the RFC 6749 answers: a JSON object with "error" and "error_description".

namespace quillmoor::test {

namespace {

using Form = QList<QPair<QString, QString>>;

// Every OAuth error goes through here, so each has the same JSON shape with the given status.
FakeAnswer oauthError(int status, const QString& code, const QString& description)
{
    return FakeAnswer::json(
        status, { { QStringLiteral("error"), code }, { QStringLiteral("error_description"), description } });
}

// Answered both by the authorization page and by the token path when the client id is not
// registered.
FakeAnswer invalidClient()
{
    return oauthError(401, QStringLiteral("invalid_client"), QStringLiteral("This client is not known."));
}

FakeAnswer invalidGrant(const QString& description)
{
    return oauthError(400, QStringLiteral("invalid_grant"), description);
}

// The header's value up to its first ';', trimmed and lowercased: "Application/JSON;
// charset=utf-8" gives "application/json"; a missing header gives an empty string, which matches
// no expected type.
QString mediaType(const FakeRequest& request)
{
    return QString::fromLatin1(request.header("content-type").value_or(QByteArray()).split(';').first())
        .trimmed()
        .toLower();
}

// application/x-www-form-urlencoded: "+" is a space, then percent-decoding; the first of a name wins.
Form parseForm(const QByteArray& body)
{
    Form out;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        pair.replace('+', ' ');
        // '+' was turned into a space before decoding, so "a+b=c%26d" gives ("a b", "c&d") and an
        // encoded "%2B" stays a plus; a pair without '=' gives the name with an empty value.
        const qsizetype equals = pair.indexOf('=');
        out.append({ QUrl::fromPercentEncoding(equals < 0 ? pair : pair.left(equals)),
            QUrl::fromPercentEncoding(equals < 0 ? QByteArray() : pair.mid(equals + 1)) });
    }
    return out;
}

std::optional<QString> valueOf(const Form& form, const QString& name)
{
    // The first match wins and later duplicates are ignored; absence (nullopt) is kept apart from
    // an empty value.
    for (const auto& [key, value] : form) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString newSecret(FakeState& state, const char* prefix)
{
    // The shared counter is raised before use, so the first secret of any kind carries 1, and each
    // is unique whatever the random part; that part is written as 16 hex digits padded with zeros.
    const quint64 random = QRandomGenerator::global()->generate64();
    return QStringLiteral("%1-%2-%3")
        .arg(QString::fromLatin1(prefix))
        .arg(++state.oauth.lastIssued)
        .arg(random, 16, 16, QChar(u'0'));
}

QString s256(const QString& verifier)
{
    // Base64url of the SHA-256 digest without padding: 32 bytes always give 43 characters, which
    // is why authorize demands a 43-character challenge.
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A new access token for `scopes`, which the REST routes accept until it expires.
QString issueAccessToken(FakeState& state, const QStringList& scopes, qint64 userId)
{
    const QString token = newSecret(state, "at");
    // Expiry comes from the state's clock, so a test that moves that clock moves the expiry too.
    state.accessTokens.insert(token, { scopes, state.now().addSecs(state.oauth.accessTokenLifetime), userId });
    return token;
}

FakeAnswer registerClient(const FakeCall& call, FakeState& state)
{
    // Anything but a JSON body is refused before it is read.
    if (mediaType(call.request) != u"application/json")
        return oauthError(400, QStringLiteral("invalid_client_metadata"), QStringLiteral("Send the metadata as JSON."));
    FakeOAuthClient client;
    try {
        const JsonReader metadata = JsonReader::fromBytes(call.request.body);
        client.name = metadata.string(QStringLiteral("client_name"));
        client.redirectUris = metadata.stringList(QStringLiteral("redirect_uris"));
        // Only public clients, which hold no secret, are accepted.
        if (metadata.string(QStringLiteral("token_endpoint_auth_method")) != u"none")
            return oauthError(
                400, QStringLiteral("invalid_client_metadata"), QStringLiteral("Only public clients register here."));
        const QStringList grants = metadata.stringList(QStringLiteral("grant_types"));
        const QStringList responses = metadata.stringList(QStringLiteral("response_types"));
        if (!grants.contains(QStringLiteral("authorization_code")) || !responses.contains(QStringLiteral("code")))
            return oauthError(
                400, QStringLiteral("invalid_client_metadata"), QStringLiteral("The code flow is required."));
    } catch (const JsonError& error) {
        // A JsonError raised while reading any field becomes invalid_client_metadata with its own
        // description.
        return oauthError(400, QStringLiteral("invalid_client_metadata"), error.description());
    }
    // Checked after the parsing, so a list that is present but empty is refused as well.
    if (client.redirectUris.isEmpty())
        return oauthError(400, QStringLiteral("invalid_redirect_uri"), QStringLiteral("A redirect URI is required."));
    for (const QString& uri : client.redirectUris) {
        const QUrl url(uri, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative() || url.hasFragment())
            return oauthError(
                400, QStringLiteral("invalid_redirect_uri"), QStringLiteral("Not an absolute URI: %1").arg(uri));
    }

    // The client id comes from the same generator, so it cannot be empty and never matches a
    // missing query value.
    const QString clientId = newSecret(state, "client");
    state.oauth.clients.insert(clientId, client);
    return FakeAnswer::json(201,
        {
            { QStringLiteral("client_id"), clientId },
            { QStringLiteral("client_id_issued_at"), state.now().toSecsSinceEpoch() },
            { QStringLiteral("client_name"), client.name },
            { QStringLiteral("redirect_uris"), QJsonArray::fromStringList(client.redirectUris) },
            { QStringLiteral("token_endpoint_auth_method"), QStringLiteral("none") },
        });
}

// The consent page, approving at once: it answers with the redirect to the app.
FakeAnswer authorize(const FakeCall& call, FakeState& state)
{
    const FakeRequest& request = call.request;
    const QString clientId = request.queryValue(QStringLiteral("client_id")).value_or(QString());
    const QString redirectUri = request.queryValue(QStringLiteral("redirect_uri")).value_or(QString());
    const auto client = state.oauth.clients.constFind(clientId);
    // Without a known client and one of its own redirect addresses, nothing is sent anywhere.
    if (client == state.oauth.clients.constEnd())
        return invalidClient();
    // The redirect must equal one registered address as a string; otherwise the error is answered
    // here instead of being sent there.
    if (!client->redirectUris.contains(redirectUri))
        return oauthError(
            400, QStringLiteral("invalid_request"), QStringLiteral("The redirect URI is not registered."));

    const QString echoedState = request.queryValue(QStringLiteral("state")).value_or(QString());
    QList<QPair<QString, QString>> answer;
    // Builds the Location from whatever answer holds when it is called, percent-encoding every
    // name and value and joining them after '?'.
    const auto redirect = [&] {
        QStringList items;
        for (const auto& [name, value] : answer)
            items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
        FakeAnswer out = FakeAnswer::empty(302);
        out.headers.append({ QByteArray("Location"), (redirectUri + u'?' + items.join(u'&')).toUtf8() });
        return out;
    };
    // WrongIssuer adds a foreign "iss", MissingIssuer adds none, and every other mode adds the
    // state's issuer.
    const auto withIssuer = [&] {
        if (state.oauth.authorizeMode == FakeAuthorizeMode::WrongIssuer)
            answer.append({ QStringLiteral("iss"), QStringLiteral("https://elsewhere.example") });
        else if (state.oauth.authorizeMode != FakeAuthorizeMode::MissingIssuer)
            answer.append({ QStringLiteral("iss"), state.oauth.issuer });
    };

    // An error redirect carries the error, the state only if the request sent one, and the issuer
    // as the mode says.
    const auto fail = [&](const QString& code) {
        answer.append({ QStringLiteral("error"), code });
        if (!echoedState.isEmpty())
            answer.append({ QStringLiteral("state"), echoedState });
        withIssuer();
        return redirect();
    };
    // A missing response_type compares unequal to "code" and fails too.
    if (request.queryValue(QStringLiteral("response_type")) != u"code")
        return fail(QStringLiteral("unsupported_response_type"));
    const QString challenge = request.queryValue(QStringLiteral("code_challenge")).value_or(QString());
    // Only S256 with a 43-character challenge passes; "plain" or a missing challenge fails.
    if (request.queryValue(QStringLiteral("code_challenge_method")) != u"S256" || challenge.size() != 43)
        return fail(QStringLiteral("invalid_request"));
    // Denial comes after the request checks, so a malformed request still gets invalid_request.
    if (state.oauth.authorizeMode == FakeAuthorizeMode::AccessDenied)
        return fail(QStringLiteral("access_denied"));

    const QStringList asked
        = request.queryValue(QStringLiteral("scope")).value_or(QString()).split(u' ', Qt::SkipEmptyParts);
    // In NoCode mode the redirect has a state and an issuer but no code. Otherwise the code
    // records the client, redirect, challenge, the scopes (a test override or those asked),
    // unused, and the browser's user.
    if (state.oauth.authorizeMode != FakeAuthorizeMode::NoCode) {
        const QString code = newSecret(state, "code");
        state.oauth.codes.insert(code,
            { clientId, redirectUri, challenge, state.oauth.grantedScopes.value_or(asked), false,
                state.oauth.browserUserId });
        answer.append({ QStringLiteral("code"), code });
    }
    // WrongState adds an "x" so the app sees a state different from its own.
    answer.append({ QStringLiteral("state"),
        state.oauth.authorizeMode == FakeAuthorizeMode::WrongState ? echoedState + QStringLiteral("x") : echoedState });
    withIssuer();
    return redirect();
}

// The access token and "Bearer" are always there; expiry, refresh token and scope each appear only
// when asked for, so the app's handling of missing fields can be tested.
QJsonObject tokenAnswer(FakeState& state, const QStringList& scopes, qint64 userId,
    const std::optional<QString>& refreshToken, bool omitExpiry, bool omitScope)
{
    QJsonObject out {
        { QStringLiteral("access_token"), issueAccessToken(state, scopes, userId) },
        { QStringLiteral("token_type"), QStringLiteral("Bearer") },
    };
    if (!omitExpiry)
        out.insert(QStringLiteral("expires_in"), state.oauth.accessTokenLifetime);
    if (refreshToken)
        out.insert(QStringLiteral("refresh_token"), *refreshToken);
    if (!omitScope)
        out.insert(QStringLiteral("scope"), scopes.join(u' '));
    return out;
}

FakeAnswer exchangeCode(const Form& form, const QString& clientId, FakeState& state)
{
    // A mutable lookup, since the code is marked used below.
    const auto code = state.oauth.codes.find(valueOf(form, QStringLiteral("code")).value_or(QString()));
    if (code == state.oauth.codes.end())
        return invalidGrant(QStringLiteral("The code is not known."));
    if (code->used)
        return invalidGrant(QStringLiteral("The code was used already."));
    // Marked used before the remaining checks, so a failed exchange still spends the code and a
    // retry gets "used already".
    code->used = true;
    if (code->clientId != clientId)
        return invalidGrant(QStringLiteral("The code was issued to another client."));
    // A missing redirect_uri is nullopt and never equals the stored address.
    if (valueOf(form, QStringLiteral("redirect_uri")) != code->redirectUri)
        return invalidGrant(QStringLiteral("The redirect URI differs from the authorization request's."));
    // A missing verifier is hashed as an empty string.
    if (s256(valueOf(form, QStringLiteral("code_verifier")).value_or(QString())) != code->challenge)
        return invalidGrant(QStringLiteral("The code verifier does not match the challenge."));

    std::optional<QString> refreshToken;
    // Only a grant with "offline_access" gets a refresh token; without it the answer has none.
    if (code->scopes.contains(QStringLiteral("offline_access"))) {
        refreshToken = newSecret(state, "rt");
        state.oauth.refreshTokens.insert(*refreshToken, { clientId, code->scopes, code->userId });
    }
    return FakeAnswer::json(200, tokenAnswer(state, code->scopes, code->userId, refreshToken, false, false));
}

FakeAnswer refresh(const Form& form, const QString& clientId, FakeState& state)
{
    const QString presented = valueOf(form, QStringLiteral("refresh_token")).value_or(QString());
    const auto found = state.oauth.refreshTokens.constFind(presented);
    // A token issued to another client is answered as if it were unknown.
    if (found == state.oauth.refreshTokens.constEnd() || found->clientId != clientId)
        return invalidGrant(QStringLiteral("The refresh token is not valid."));
    // Copied because the entry is removed next when rotating.
    const FakeRefreshToken granted = *found;

    std::optional<QString> refreshToken;
    // With rotation the presented token stops working and a new one carries the same grant;
    // without it the same token is sent back.
    if (state.oauth.rotateRefreshTokens) {
        state.oauth.refreshTokens.remove(presented);
        refreshToken = newSecret(state, "rt");
        state.oauth.refreshTokens.insert(*refreshToken, granted);
    } else {
        refreshToken = presented;
    }
    // The token is only dropped from the answer: with rotation the store already holds the new
    // one, so the client is left without a usable refresh token.
    if (state.oauth.refreshOmitsRefreshToken)
        refreshToken.reset();
    return FakeAnswer::json(200,
        tokenAnswer(state, granted.scopes, granted.userId, refreshToken, state.oauth.refreshOmitsExpiry,
            state.oauth.refreshOmitsScope));
}

// RFC 7009: the answer is 200 whether or not the token was known.
FakeAnswer revoke(const Form& form, const QString& clientId, FakeState& state)
{
    // A refresh token is removed only when it belongs to this client; an access token of that
    // value is removed whatever client asks, and the answer is 200 either way.
    const QString token = valueOf(form, QStringLiteral("token")).value_or(QString());
    const auto refreshToken = state.oauth.refreshTokens.constFind(token);
    if (refreshToken != state.oauth.refreshTokens.constEnd() && refreshToken->clientId == clientId)
        state.oauth.refreshTokens.remove(token);
    state.accessTokens.remove(token);
    return FakeAnswer::empty(200);
}

FakeAnswer token(const FakeCall& call, FakeState& state)
{
    // The token path accepts only a form body.
    if (mediaType(call.request) != u"application/x-www-form-urlencoded")
        return oauthError(400, QStringLiteral("invalid_request"), QStringLiteral("Send a form."));
    const Form form = parseForm(call.request.body);
    const QString clientId = valueOf(form, QStringLiteral("client_id")).value_or(QString());
    // Checked for every grant and for revocation alike.
    if (!state.oauth.clients.contains(clientId))
        return invalidClient();

    const std::optional<QString> grant = valueOf(form, QStringLiteral("grant_type"));
    // A form without grant_type but with a token is a revocation, which shares this path; one with
    // both goes by the grant.
    if (!grant && valueOf(form, QStringLiteral("token")))
        return revoke(form, clientId, state);
    if (grant == u"authorization_code")
        return exchangeCode(form, clientId, state);
    if (grant == u"refresh_token")
        return refresh(form, clientId, state);
    // Also answers a form that has neither grant_type nor token.
    return oauthError(400, QStringLiteral("unsupported_grant_type"), QStringLiteral("Unknown grant type."));
}

} // namespace

void installOAuthRoutes(FakeService& service)
{
    // Routes are keyed by method and path; revocation has no route of its own and goes through the
    // token path.
    service.route(QStringLiteral("POST /oauth/register"), registerClient);
    service.route(QStringLiteral("GET /oauth/authorize"), authorize);
    service.route(QStringLiteral("POST /oauth/token"), token);
}

} // namespace quillmoor::test
