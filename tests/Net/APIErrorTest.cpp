/*
 * Checks how APIError::from turns an HTTP status, body and headers into a kind, a message and an
 * optional retry delay, and how the fixed offline and no-answer errors compare. Each case builds
 * an HTTPResponse through answer() and reads back the accessors. The table rows print their status
 * and body on failure, so a broken row can be found. Together the cases pin four things: the order
 * in which message keys are looked up, the mapping from status to kind, the fallback message, and
 * the strict number format Retry-After must have.
 */
#include "Net/APIError.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

using Kind = APIError::Kind;

// Builds the response in aggregate order (status, headers, body), which is not the parameter order
// here. Headers default to none, so these responses carry no Retry-After.
HTTPResponse answer(qint64 status, QByteArray body, QMap<QString, QString> headers = {})
{
    return { status, std::move(headers), std::move(body) };
}

// The message the cases expect when the body offers no usable string; answered(404) gives
// "Quillmoor answered 404.".
QString answered(qint64 status)
{
    return QStringLiteral("Quillmoor answered %1.").arg(status);
}

} // namespace

TEST(APIError, StatusAndBodyGiveKindAndMessage)
{
    struct Case {
        qint64 status;
        QByteArray body;
        Kind kind;
        QString message;
    };
    // Reading the rows: message beats error_description, which beats error, as the 422 row with
    // all three shows ("z" wins), and an empty string still counts as present. A 403 becomes
    // ReadOnly only on the exact, case-sensitive code insufficient_scope. Statuses with no kind of
    // their own, such as 302, 409 and 410, land on Server.
    const Case cases[] = {
        { 503, R"({"message":"Down for maintenance"})", Kind::Server, "Down for maintenance" },
        // A member of another type counts as absent and the next key is tried.
        { 400, R"({"message":42,"error_description":"bad hours"})", Kind::Invalid, "bad hours" },
        { 400, R"({"message":null,"error_description":{},"error":"invalid_request"})", Kind::Invalid,
            "invalid_request" },
        { 400, R"({"message":""})", Kind::Invalid, "" },
        { 422, R"({"error":"x","error_description":"y","message":"z"})", Kind::Invalid, "z" },
        { 401, R"({"error":"invalid_token"})", Kind::Auth, "invalid_token" },
        { 404, "", Kind::NotFound, answered(404) },
        { 429, "", Kind::RateLimited, answered(429) },
        { 409, "", Kind::Server, answered(409) },
        { 410, "", Kind::Server, answered(410) },
        { 500, "", Kind::Server, answered(500) },
        { 302, "", Kind::Server, answered(302) },
        { 403, R"({"error":"insufficient_scope"})", Kind::ReadOnly, "insufficient_scope" },
        { 403, R"({"error":"Insufficient_Scope"})", Kind::Forbidden, "Insufficient_Scope" },
        { 403, R"({"error":"forbidden"})", Kind::Forbidden, "forbidden" },
        { 403, R"({"error":7})", Kind::Forbidden, answered(403) },
        { 403, "", Kind::Forbidden, answered(403) },
        // Bodies that are not one JSON object read as an empty object.
        { 502, "<html><body>Bad gateway</body></html>", Kind::Server, answered(502) },
        { 502, "", Kind::Server, answered(502) },
        { 502, R"([{"message":"in an array"}])", Kind::Server, answered(502) },
        { 502, R"("message")", Kind::Server, answered(502) },
        { 502, R"({"message":"truncated)", Kind::Server, answered(502) },
    };
    for (const Case& c : cases) {
        const APIError error = APIError::from(answer(c.status, c.body));
        EXPECT_EQ(error.kind(), c.kind) << c.status << ' ' << c.body.toStdString();
        EXPECT_EQ(error.status(), c.status) << c.body.toStdString();
        EXPECT_EQ(error.message(), c.message) << c.status << ' ' << c.body.toStdString();
        // No row sets Retry-After, so every error must report no delay.
        EXPECT_EQ(error.retryAfter(), std::nullopt);
    }
}

TEST(APIError, RetryAfterIsAPlainNumberOfSeconds)
{
    // Only header text that is wholly a finite decimal number is accepted. Surrounding spaces,
    // units, hex, HTTP dates and non-finite values give no delay; 1e400 fails because it overflows
    // a double.
    const std::pair<QString, std::optional<double>> cases[] = {
        { "120", 120.0 }, { "1.5", 1.5 }, { "0", 0.0 }, { "1e2", 100.0 },
        { "Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt }, { " 120", std::nullopt }, { "120 ", std::nullopt },
        { "120s", std::nullopt }, { "", std::nullopt }, { "0x10", std::nullopt }, { "inf", std::nullopt },
        { "nan", std::nullopt }, { "1e400", std::nullopt }, // not finite: no wait can be scheduled from it
    };
    for (const auto& [value, expected] : cases) {
        // The header is stored under a lowercase name; the next test asks for it under other
        // casings.
        const APIError error = APIError::from(answer(503, "", { { "retry-after", value } }));
        EXPECT_EQ(error.retryAfter(), expected) << value.toStdString();
    }
}

TEST(APIError, HeaderLookupIgnoresTheCaseOfTheAskedName)
{
    const HTTPResponse response = answer(429, "", { { "retry-after", "30" } });
    EXPECT_EQ(response.header(QStringLiteral("Retry-After")), QStringLiteral("30"));
    EXPECT_EQ(response.header(QStringLiteral("RETRY-AFTER")), QStringLiteral("30"));
    EXPECT_EQ(response.header(QStringLiteral("retry-before")), std::nullopt);
    // from() goes through the same case-blind lookup, so the lowercase header still yields 30
    // seconds.
    EXPECT_EQ(APIError::from(response).retryAfter(), 30.0);
}

TEST(APIError, OfflineEqualsItsFieldsAndDiffersFromNoAnswer)
{
    // offline() returns a reference to one shared error, and the checks below compare it by value,
    // not by identity.
    const APIError& offline = APIError::offline();
    EXPECT_EQ(offline.kind(), Kind::Network);
    EXPECT_EQ(offline.message(), u"You're offline. Quillmoor will catch up when the network is back.");
    EXPECT_EQ(offline, APIError(Kind::Network, 0, offline.message()));
    // Equality includes the retry delay: the same kind, status and message with an explicit 0.0
    // wait differs from offline, whose delay is empty.
    EXPECT_NE(offline, APIError(Kind::Network, 0, offline.message(), 0.0));
    EXPECT_NE(offline, APIError::noAnswer());
    EXPECT_EQ(APIError::noAnswer(), APIError(Kind::Network, 0, QStringLiteral("No answer from Quillmoor.")));
    // what() exposes the message as a C string, which is why the comparison is a string
    // comparison.
    EXPECT_STREQ(APIError::noAnswer().what(), "No answer from Quillmoor.");
}
