/*
 * Exercises the fake OAuth endpoints of the loopback service: client registration, the
 * authorization page and the token path. The FakeOAuth fixture builds raw requests against the
 * service's base URL and sends them with the fixture's answer. The tests therefore see status
 * codes, Location headers and JSON error bodies as a client would. The authorization and token
 * tests first call registerClient, because both need a known client id.
 */
#include "LoopbackFixture.h"

#include <QUrlQuery>

// The fake OAuth server refuses what the real one refuses, so the app's tests against it mean
// something.

namespace quillmoor::test {
namespace {

class FakeOAuth : public LoopbackFixture {
protected:
    // Builds a POST with a JSON Accept header and the given Content-Type. The path is joined to
    // the base URL by plain string concatenation, as with "oauth/register", not resolved as a URL.
    HTTPRequest post(const QString& path, const QByteArray& contentType, const QByteArray& body) const
    {
        HTTPRequest out;
        out.url = QUrl(service.baseUrl().toString() + path);
        out.method = "POST";
        out.headers = { { "Accept", "application/json" }, { "Content-Type", contentType } };
        out.body = body;
        return out;
    }

    QString registerClient()
    {
        // Registers a public client: no token endpoint authentication, the code and refresh
        // grants, and a custom-scheme redirect.
        const HTTPResponse answer = this->answer(post(QStringLiteral("oauth/register"), "application/json",
            R"({"client_name":"Q","redirect_uris":["quillmoor://oauth/callback"],"token_endpoint_auth_method":"none",)"
            R"("grant_types":["authorization_code","refresh_token"],"response_types":["code"]})"));
        EXPECT_EQ(answer.status, 201);
        // Takes the text between the third and fourth double quotes, which is the value of the
        // first JSON member; for {"client_id":"abc",...} the sections are {, client_id, :, abc, so
        // index 3 gives abc.
        return QString::fromUtf8(answer.data).section(u'"', 3, 3);
    }

    HTTPResponse authorize(const QList<QPair<QString, QString>>& items)
    {
        HTTPRequest request;
        // The items travel as the URL query of a request whose method and body are left unset.
        request.url = QUrl(service.baseUrl().toString() + QStringLiteral("oauth/authorize"));
        QUrlQuery query;
        query.setQueryItems(items);
        request.url.setQuery(query);
        return answer(request);
    }

    // Uses the same quote slicing as registerClient, so for {"error":"invalid_grant"} it returns
    // invalid_grant.
    static QString errorOf(const HTTPResponse& answer) { return QString::fromUtf8(answer.data).section(u'"', 3, 3); }
};

TEST_F(FakeOAuth, RegistrationTakesOnlyPublicCodeFlowClients)
{
    // A confidential client's auth method and a body missing name and grant fields give
    // invalid_client_metadata. An empty redirect list and a relative redirect give
    // invalid_redirect_uri.
    const std::pair<QByteArray, QString> refused[] = {
        { R"({"client_name":"Q","redirect_uris":["quillmoor://oauth/callback"],"token_endpoint_auth_method":"client_secret_basic","grant_types":["authorization_code"],"response_types":["code"]})",
            QStringLiteral("invalid_client_metadata") },
        { R"({"client_name":"Q","redirect_uris":[],"token_endpoint_auth_method":"none","grant_types":["authorization_code"],"response_types":["code"]})",
            QStringLiteral("invalid_redirect_uri") },
        { R"({"client_name":"Q","redirect_uris":["callback"],"token_endpoint_auth_method":"none","grant_types":["authorization_code"],"response_types":["code"]})",
            QStringLiteral("invalid_redirect_uri") },
        { R"({"redirect_uris":["quillmoor://oauth/callback"]})", QStringLiteral("invalid_client_metadata") },
    };
    for (const auto& [body, error] : refused) {
        const HTTPResponse answer = this->answer(post(QStringLiteral("oauth/register"), "application/json", body));
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(errorOf(answer), error) << body.constData();
    }
    // After all the refusals, a proper registration still succeeds and yields an id.
    EXPECT_FALSE(registerClient().isEmpty());
}

TEST_F(FakeOAuth, TheAuthorizationPageRedirectsOnlyToTheClientsOwnAddress)
{
    const QString clientId = registerClient();
    // Builds a complete PKCE authorization query that varies only the client, redirect and
    // challenge method; the challenge is 43 'a' characters.
    const auto items = [&](const QString& client, const QString& redirect, const QString& method) {
        return QList<QPair<QString, QString>> { { QStringLiteral("response_type"), QStringLiteral("code") },
            { QStringLiteral("client_id"), client }, { QStringLiteral("redirect_uri"), redirect },
            { QStringLiteral("scope"), QStringLiteral("quillmoor:read") },
            { QStringLiteral("state"), QStringLiteral("s") }, { QStringLiteral("code_challenge"), QString(43, u'a') },
            { QStringLiteral("code_challenge_method"), method } };
    };
    const QString callback = QStringLiteral("quillmoor://oauth/callback");
    // An unknown client gets 401 rather than a redirect.
    EXPECT_EQ(authorize(items(QStringLiteral("nobody"), callback, QStringLiteral("S256"))).status, 401);
    const HTTPResponse elsewhere
        = authorize(items(clientId, QStringLiteral("https://evil.example/"), QStringLiteral("S256")));
    EXPECT_EQ(elsewhere.status, 400);
    // An unregistered redirect address gets 400 with no Location header, so nothing is sent there.
    EXPECT_FALSE(elsewhere.header(QStringLiteral("location")));

    // A plain challenge is refused by redirect, as the protocol says.
    const HTTPResponse plain = authorize(items(clientId, callback, QStringLiteral("plain")));
    // Once the client and redirect are valid, the error goes back to the client by 302, carrying
    // the state and an iss parameter.
    EXPECT_EQ(plain.status, 302);
    EXPECT_TRUE(plain.header(QStringLiteral("location"))
                    .value_or(QString())
                    .startsWith(QStringLiteral("quillmoor://oauth/callback?error=invalid_request&state=s&iss=")));
}

TEST_F(FakeOAuth, TheTokenPathTakesFormsFromKnownClientsOnly)
{
    const QString clientId = registerClient();
    const QByteArray form = "grant_type=refresh_token&refresh_token=unknown&client_id=" + clientId.toUtf8();
    // Only the content type differs from the next request, so this 400 comes from the JSON type;
    // with the form type the unknown refresh token gives invalid_grant instead.
    EXPECT_EQ(answer(post(QStringLiteral("oauth/token"), "application/json", form)).status, 400);
    EXPECT_EQ(errorOf(answer(post(QStringLiteral("oauth/token"), "application/x-www-form-urlencoded", form))),
        u"invalid_grant");
    const HTTPResponse stranger = answer(post(QStringLiteral("oauth/token"), "application/x-www-form-urlencoded",
        "grant_type=refresh_token&refresh_token=x&client_id=nobody"));
    // An unknown client id gets 401 invalid_client even though the rest of the form is well
    // formed.
    EXPECT_EQ(stranger.status, 401);
    EXPECT_EQ(errorOf(stranger), u"invalid_client");
    // A known client asking for the password grant gets unsupported_grant_type.
    EXPECT_EQ(errorOf(answer(post(QStringLiteral("oauth/token"), "application/x-www-form-urlencoded",
                  "grant_type=password&client_id=" + clientId.toUtf8()))),
        u"unsupported_grant_type");
    // Revoking an unknown token is no error (RFC 7009).
    EXPECT_EQ(answer(post(QStringLiteral("oauth/token"), "application/x-www-form-urlencoded",
                         "token=unknown&token_type_hint=refresh_token&client_id=" + clientId.toUtf8()))
                  .status,
        200);
}

} // namespace
} // namespace quillmoor::test
