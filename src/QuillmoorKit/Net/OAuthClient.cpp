/*
 * Carries out the app's exchanges with the OAuth server. Each public member copies its client's
 * config and transport into a free coroutine. That coroutine builds a POST with `post`, sends it
 * through `send`, which turns transport failures into AuthError, and then checks the status. A
 * refused status goes to `throwServerError`, and a token answer goes to `credentialsFrom`, which
 * reads the JSON and fills gaps from earlier credentials. Registration sends a JSON body; the
 * exchange, refresh and revocation send form bodies built by `formBody`, and revocation only logs
 * its failures.
 */
#include "Net/OAuthClient.h"

#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"
#include "Core/KitBundleToken.h"
#include "Net/APIError.h"
#include "Net/AuthError.h"
#include "Net/JSON.h"
#include "Net/Logging.h"
#include "Net/OAuthServerError.h"

#include <exception>

namespace quillmoor {

namespace {

// A server's expiry beyond this many seconds is no expiry a token can have: the answer is refused.
constexpr qint64 longestExpiresIn = 100LL * 366 * 24 * 3600;

// `step` names the request in the log; what failed to read is said by the error, never the text read.
AuthError unexpectedAnswer(const char* step, const char* cause)
{
    // Only the step and the cause reach the log; the returned error carries a fixed localized
    // sentence, and callers throw the value this returns.
    qCWarning(lcAuth) << step << "answer could not be read:" << cause;
    return AuthError::failed(KitBundleToken::text(
        "Quillmoor sent an unexpected answer.", "A sign-in answer of the server could not be read."));
}

// Every OAuth request is a POST that asks for JSON, with a 60-second timeout; the body is moved
// in, so callers hand over their buffer.
HTTPRequest post(const QUrl& url, const QByteArray& contentType, QByteArray body)
{
    HTTPRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = { { "Accept", "application/json" }, { "Content-Type", contentType } };
    request.body = std::move(body);
    request.timeout = std::chrono::seconds(60);
    return request;
}

// One request, with the transport's failures turned into sign-in errors.
QCoro::Task<HTTPResponse> send(std::shared_ptr<HTTPTransport> transport, HTTPRequest request)
{
    // The translated error is held and rethrown once the handler has ended, so the task fails with
    // an AuthError and no transport exception leaves this coroutine.
    std::exception_ptr failure;
    try {
        co_return co_await transport->send(std::move(request));
    } catch (const APIError& error) {
        qCDebug(lcAuth) << "No answer from the OAuth server:" << error.what();
        // Only a network-kind APIError counts as having no connection; any other kind keeps the
        // transport's message inside AuthError::failed.
        failure = std::make_exception_ptr(
            error.kind() == APIError::Kind::Network ? AuthError::network() : AuthError::failed(error.message()));
    } catch (...) {
        // The transport has said why.
        failure = std::make_exception_ptr(AuthError::network());
    }
    std::rethrow_exception(failure);
}

QCoro::Task<HTTPResponse> postForm(std::shared_ptr<HTTPTransport> transport, QUrl url, OAuthClient::FormPairs pairs)
{
    return send(std::move(transport), post(url, "application/x-www-form-urlencoded", OAuthClient::formBody(pairs)));
}

// An answer whose status was not accepted: temporary trouble is a network failure, anything else
// the server's refusal as it worded it.
[[noreturn]] void throwServerError(const HTTPResponse& response, const char* step)
{
    // 429 and every 5xx count as the server being busy, so callers see the same error as for an
    // unreachable server; e.g. a 503 throws AuthError::network() without the body being read.
    if (response.status == 429 || response.status >= 500) {
        qCWarning(lcAuth) << step << "answered" << response.status << "(busy or failing): counted as no network";
        throw AuthError::network();
    }

    const JsonValue body = JSON::errorBody(response.data);
    // Without a text `error` member the code falls back to server_error; e.g. a 400 with
    // {"error":"invalid_grant"} gives code invalid_grant with status 400.
    const QString code = JSON::textMember(body, u"error").value_or(QStringLiteral("server_error"));
    // The description may quote what was sent: the code and status say enough.
    qCWarning(lcAuth) << step << "refused with" << response.status << code;
    // Without an error_description, the description names the status, e.g. "Quillmoor answered
    // 401." for a 401.
    const QString description
        = JSON::textMember(body, u"error_description")
              .value_or(KitBundleToken::fill(
                  KitBundleToken::text("Quillmoor answered %lld.",
                      "An error from the server with no message: its HTTP status (Quillmoor answered 503.)."),
                  { response.status }));
    throw OAuthServerError(code, description, response.status);
}

// A token answer turned into credentials: what it leaves out comes from `previous`, or defaults.
Credentials credentialsFrom(const HTTPResponse& response, const QString& clientId,
    const std::optional<Credentials>& previous, const QDateTime& now, const char* step)
{
    // An oversized body is refused before any JSON is read from it.
    if (response.bodyTooLarge)
        throw unexpectedAnswer(step, "its body was too large");
    Credentials out;
    std::optional<qint64> expiresIn;
    std::optional<QString> scope;
    try {
        const JsonReader answer = JSON::reader(response.data);
        // Only accessToken is read as required; the other three are optional reads, so their
        // absence leaves them empty instead of failing.
        out.accessToken = answer.string(QStringLiteral("accessToken"));
        expiresIn = answer.optionalInteger(QStringLiteral("expiresIn"));
        out.refreshToken = answer.optionalString(QStringLiteral("refreshToken"));
        scope = answer.optionalString(QStringLiteral("scope"));
    } catch (const JsonError& error) {
        throw unexpectedAnswer(step, error.what());
    }
    // The bound is 3,162,240,000 seconds (100 × 366 days) either way; a negative value inside it
    // is accepted and gives an expiry in the past.
    if (expiresIn && (*expiresIn > longestExpiresIn || *expiresIn < -longestExpiresIn))
        throw unexpectedAnswer(step, "an expiry no token can have");

    // A refresh answer may leave out the refresh token, and then the previous one is kept; the
    // code exchange passes no previous credentials, so there it stays empty.
    if (!out.refreshToken && previous)
        out.refreshToken = previous->refreshToken;
    // A given scope replaces the old one, split on spaces with empty parts dropped: "read  write"
    // gives [read, write], and an empty string gives an empty list, not the previous scope.
    if (scope)
        out.scope = scope->split(u' ', Qt::SkipEmptyParts);
    else if (previous)
        out.scope = previous->scope;
    // expiresAt is now in UTC plus expiresIn seconds, or one hour when the server gave none; e.g.
    // expiresIn 7200 gives now + 2 h.
    out.expiresAt = now.toUTC().addSecs(expiresIn.value_or(3600));
    out.clientId = clientId;
    return out;
}

QCoro::Task<QString> registerWith(OAuthConfig config, std::shared_ptr<HTTPTransport> transport)
{
    // Registers as a public client: the JSON names the client, its one redirect URI, the
    // authentication method none, both grant types used later, and the code response type.
    JsonWriter json;
    json.beginObject()
        .member(u"client_name", config.clientName)
        .key(u"redirect_uris")
        .beginArray()
        .value(config.redirectURI)
        .endArray()
        .member(u"token_endpoint_auth_method", u"none")
        .key(u"grant_types")
        .beginArray()
        .value(u"authorization_code")
        .value(u"refresh_token")
        .endArray()
        .key(u"response_types")
        .beginArray()
        .value(u"code")
        .endArray()
        .endObject();
    HTTPRequest request = post(config.endpoint(QStringLiteral("oauth/register")), "application/json", json.take());

    const HTTPResponse response = co_await send(std::move(transport), std::move(request));
    // Both 200 and 201 count as success; the status is checked before the size, so a refusal is
    // reported as the server worded it.
    if (response.status != 200 && response.status != 201)
        throwServerError(response, "Registration");
    if (response.bodyTooLarge)
        throw unexpectedAnswer("Registration", "its body was too large");
    try {
        // The new client id is the string member clientId of the answer; any other shape becomes
        // an unexpected answer.
        co_return JSON::reader(response.data).string(QStringLiteral("clientId"));
    } catch (const JsonError& error) {
        throw unexpectedAnswer("Registration", error.what());
    }
}

QCoro::Task<Credentials> exchangeWith(OAuthConfig config, std::shared_ptr<HTTPTransport> transport, QString code,
    QString verifier, QString clientId, QDateTime now)
{
    // Sends the PKCE verifier of this sign-in; no earlier credentials exist, so the answer alone
    // fills the result.
    const OAuthClient::FormPairs pairs {
        { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
        { QStringLiteral("code"), code },
        { QStringLiteral("redirect_uri"), config.redirectURI },
        { QStringLiteral("client_id"), clientId },
        { QStringLiteral("code_verifier"), verifier },
    };
    const HTTPResponse response
        = co_await postForm(std::move(transport), config.endpoint(QStringLiteral("oauth/token")), pairs);
    if (response.status != 200)
        throwServerError(response, "Code exchange");
    co_return credentialsFrom(response, clientId, std::nullopt, now, "Code exchange");
}

QCoro::Task<Credentials> refreshWith(
    OAuthConfig config, std::shared_ptr<HTTPTransport> transport, Credentials credentials, QDateTime now)
{
    if (!credentials.refreshToken)
        throw AuthError::signedOut();
    const OAuthClient::FormPairs pairs {
        { QStringLiteral("grant_type"), QStringLiteral("refresh_token") },
        { QStringLiteral("refresh_token"), *credentials.refreshToken },
        { QStringLiteral("client_id"), credentials.clientId },
    };
    const HTTPResponse response
        = co_await postForm(std::move(transport), config.endpoint(QStringLiteral("oauth/token")), pairs);
    if (response.status != 200)
        throwServerError(response, "Token refresh");
    // The old credentials are passed in so that what the answer leaves out carries over, and the
    // client id stays the one they were issued to.
    co_return credentialsFrom(response, credentials.clientId, credentials, now, "Token refresh");
}

QCoro::Task<void> revokeWith(
    OAuthConfig config, std::shared_ptr<HTTPTransport> transport, QString token, QString hint, QString clientId)
{
    const OAuthClient::FormPairs pairs {
        { QStringLiteral("token"), token },
        { QStringLiteral("token_type_hint"), hint },
        { QStringLiteral("client_id"), clientId },
    };
    // Every failure, a refusal status included, ends in a log line only, so a sign-out that waits
    // on this goes on.
    try {
        const HTTPResponse response
            = co_await postForm(std::move(transport), config.endpoint(QStringLiteral("oauth/token")), pairs);
        // Any status outside 2xx is logged and otherwise ignored; the body is not read.
        if (response.status < 200 || response.status > 299)
            qCWarning(lcAuth) << "Revocation answered" << response.status << "; the token may stay valid on the server";
    } catch (const std::exception& error) {
        // Best effort: a sign-out never fails for want of the server.
        qCWarning(lcAuth) << "Revocation not made:" << error.what();
    } catch (...) {
        qCWarning(lcAuth) << "Revocation not made";
    }
}

} // namespace

QCoro::Task<QString> OAuthClient::registerClient() const
{
    return registerWith(config, transport);
}

QCoro::Task<Credentials> OAuthClient::exchange(QString code, QString verifier, QString clientId, QDateTime now) const
{
    return exchangeWith(config, transport, std::move(code), std::move(verifier), std::move(clientId), std::move(now));
}

QCoro::Task<Credentials> OAuthClient::refresh(Credentials credentials, QDateTime now) const
{
    return refreshWith(config, transport, std::move(credentials), std::move(now));
}

QCoro::Task<void> OAuthClient::revoke(QString token, QString hint, QString clientId) const
{
    return revokeWith(config, transport, std::move(token), std::move(hint), std::move(clientId));
}

QByteArray OAuthClient::formBody(const FormPairs& pairs)
{
    QByteArray body;
    // Each pair becomes name=value, with & before every pair but the first, and an empty list
    // gives an empty body; e.g. {(k, a&b), (x, y z)} gives k=a%26b&x=y%20z.
    for (const auto& [name, value] : pairs) {
        if (!body.isEmpty())
            body += '&';
        // QByteArray's encoding keeps exactly the unreserved characters and writes upper-case hex.
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return body;
}

} // namespace quillmoor
