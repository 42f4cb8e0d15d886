/*
 * Checks two pieces of the sign-in. The first is the PKCE helpers, which make random base64url
 * text and derive an S256 challenge from a verifier. The second is AuthorizationCallback, which
 * reads code, state, error and issuer from a redirect URL's query. The PKCE tests check length,
 * alphabet, randomness and a fixed vector. The callback tests walk a table of URLs against the
 * four expected optional fields, then check that printing a callback leaves the code out.
 */
#include "Net/PKCE.h"
#include "Net/AuthorizationCallback.h"

#include <QRegularExpression>
#include <QSet>

#include <array>
#include <sstream>

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// True for empty text or text made only of the 64 base64url characters; padding '=' or a '+' or
// '/' makes it false.
bool isBase64Url(const QString& text)
{
    // Compiled once as a function static; \z anchors at the very end, where $ would also let a
    // trailing newline through.
    static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]*\\z"));
    return alphabet.match(text).hasMatch();
}

TEST(PKCE, RandomTextsHaveTheLengthOfTheirBytesInBase64UrlWithoutPadding)
{
    // Each pair is bytes asked for and characters expected: unpadded base64 gives ceil(bytes * 4 /
    // 3), so 32 bytes give 128 / 3 = 42.7, or 43, and 1 byte gives 2. Zero and a negative count
    // both give empty text.
    const std::pair<qsizetype, qsizetype> cases[]
        = { { 32, 43 }, { 16, 22 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 0, 0 }, { -1, 0 } };
    for (const auto& [bytes, length] : cases) {
        const QString text = PKCE::randomURLSafe(bytes);
        EXPECT_EQ(text.size(), length) << bytes;
        EXPECT_TRUE(isBase64Url(text)) << text.toStdString();
    }
    EXPECT_NE(PKCE::randomURLSafe(32), PKCE::randomURLSafe(32));
}

TEST(PKCE, RandomBytesCoverTheWholeAlphabet)
{
    // 64 characters turn up within a few thousand draws unless some bits never vary.
    QSet<QChar> seen;
    // Each 32-byte draw gives 43 characters, so the loop sees 8600 characters in all.
    for (int i = 0; i < 200; ++i) {
        for (const QChar c : PKCE::randomURLSafe(32))
            seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 64);
}

TEST(PKCE, ChallengeIsTheS256OfTheVerifier)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(PKCE::challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const QString verifier = PKCE::randomURLSafe(32);
    EXPECT_EQ(PKCE::challenge(verifier), PKCE::challenge(verifier));
    // Any 32-byte digest encodes to 43 unpadded characters, whatever the verifier's length.
    EXPECT_EQ(PKCE::challenge(verifier).size(), 43);
    EXPECT_TRUE(isBase64Url(PKCE::challenge(verifier)));
    // The verifier's UTF-8 bytes are hashed.
    EXPECT_EQ(PKCE::challenge(QStringLiteral("é")), u"SplVfkAzw1Od4utlRyAXytX5VX96BiWgnxw_biumnEw");
}

TEST(AuthorizationCallback, ReadsTheRawQueryFirstOccurrenceWins)
{
    using Fields = std::array<std::optional<QString>, 4>; // code, state, error, iss
    const auto text = [](const char* value) { return std::optional<QString>(QString::fromUtf8(value)); };
    const std::optional<QString> none;
    // Only the first occurrence of a key counts, even when it has no value. Keys are
    // case-sensitive. A bare key is absent, while "code=" gives empty text. Both %2B and a literal
    // '+' come out as '+', so '+' is not read as a space. An encoded '&' stays inside its value,
    // and the fragment is never searched.
    const std::pair<const char*, Fields> cases[] = {
        { "quillmoor://oauth/callback?code=abc&state=xyz", { text("abc"), text("xyz"), none, none } },
        { "quillmoor://oauth/callback?error=access_denied&state=xyz",
            { none, text("xyz"), text("access_denied"), none } },
        { "quillmoor://oauth/callback?code=a&code=b", { text("a"), none, none, none } },
        { "quillmoor://oauth/callback?Code=a", { none, none, none, none } },
        { "quillmoor://oauth/callback?code=", { text(""), none, none, none } },
        { "quillmoor://oauth/callback?code", { none, none, none, none } },
        { "quillmoor://oauth/callback?code&code=b", { none, none, none, none } }, // the first "code" has no value
        { "quillmoor://oauth/callback?code=a%2Bb", { text("a+b"), none, none, none } },
        { "quillmoor://oauth/callback?code=a+b", { text("a+b"), none, none, none } },
        { "quillmoor://oauth/callback?code=a=b&state=%C3%A9%20x", { text("a=b"), text("é x"), none, none } },
        { "quillmoor://oauth/callback?iss=https%3A%2F%2Fapi.quillmoor.app&state=s&other=1",
            { none, text("s"), none, text("https://api.quillmoor.app") } },
        { "quillmoor://oauth/callback?state=a%26code%3Db", { none, text("a&code=b"), none, none } },
        { "quillmoor://oauth/callback", { none, none, none, none } },
        { "quillmoor://oauth/callback?", { none, none, none, none } },
        { "quillmoor://oauth/callback#code=abc", { none, none, none, none } },
    };
    for (const auto& [url, fields] : cases) {
        const AuthorizationCallback callback { QUrl(QString::fromUtf8(url)) };
        EXPECT_EQ(callback.code, fields[0]) << url;
        EXPECT_EQ(callback.state, fields[1]) << url;
        EXPECT_EQ(callback.error, fields[2]) << url;
        EXPECT_EQ(callback.issuer, fields[3]) << url;
    }
    // An empty URL must give exactly what default construction gives, so every field stays empty.
    EXPECT_EQ(AuthorizationCallback(QUrl()), AuthorizationCallback());
}

TEST(AuthorizationCallback, PrintsNoCode)
{
    const AuthorizationCallback callback { QUrl(QStringLiteral("quillmoor://oauth/callback?code=s3cret&state=xyz")) };
    std::ostringstream printed;
    printed << callback;
    // The printed form must not contain the authorization code, while the state is still shown.
    EXPECT_EQ(printed.str().find("s3cret"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find("xyz"), std::string::npos);
}

} // namespace
} // namespace quillmoor
