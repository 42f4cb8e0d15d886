/*
 * Checks how Credentials serialise to JSON and back, how they print, and how three stores keep
 * them. The JSON tests pin the exact member names and order, the expiry as seconds counted from
 * 2001-01-01 UTC, and which malformed items make fromJson throw JsonError. The keychain tests
 * drive KeychainTokenStore against an in-memory backend. Each asynchronous save, load or clear is
 * awaited with the test's await helper, and then the backend's items, add count and labels are
 * inspected. The in-memory token store and client-id store are checked for plain save, load and
 * clear.
 */
#include "Net/Credentials.h"
#include "Core/JsonReader.h"
#include "Net/AuthError.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/KeychainTokenStore.h"
#include "Net/MemoryClientIdStore.h"
#include "support/AwaitTask.h"
#include "support/MemoryKeychainBackend.h"
#include "support/StoredCredentials.h"

#include <QDebug>

#include <gtest/gtest.h>

#include <sstream>

namespace quillmoor {
namespace {

using test::await;
using test::loaded;
using test::sampleCredentials;

TEST(Credentials, JsonUsesTheFieldNamesAndSecondsSince2001)
{
    Credentials credentials = sampleCredentials();
    // 1500 ms past the reference instant is written as 1.5, so expiresAt is a fractional count of
    // seconds, not milliseconds.
    credentials.expiresAt = QDateTime::fromMSecsSinceEpoch(referenceDateMSecsSinceEpoch + 1500, Qt::UTC);
    const QByteArray json = credentials.toJson();
    EXPECT_EQ(json,
        R"({"accessToken":"access-secret","refreshToken":"refresh-secret","expiresAt":1.5,)"
        R"("scope":["quillmoor:read","quillmoor:write"],"clientId":"c-17"})");

    // With no refresh token the member is left out entirely rather than written as null, while an
    // empty scope still appears as an empty array.
    credentials.refreshToken.reset();
    credentials.scope.clear();
    EXPECT_EQ(credentials.toJson(), R"({"accessToken":"access-secret","expiresAt":1.5,"scope":[],"clientId":"c-17"})");
}

TEST(Credentials, RoundTripsFractionsOfASecond)
{
    // Covers zero, one millisecond either side of the Unix epoch, negative instants and a last
    // millisecond in 2100, so milliseconds must survive the trip through a double without
    // rounding; the failing msecs value is printed.
    for (const qint64 msecs : { qint64(0), qint64(1), qint64(-1), qint64(785'417'415'250), qint64(-978'307'200'001),
             QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0, 999), Qt::UTC).toMSecsSinceEpoch() }) {
        Credentials credentials = sampleCredentials();
        credentials.expiresAt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        EXPECT_EQ(Credentials::fromJson(credentials.toJson()), credentials) << msecs;
    }
}

TEST(Credentials, ReadsWhatOtherWritersWrite)
{
    // Members arrive in another order, refreshToken is null and an unknown extra member is
    // present; all of this must be accepted.
    const Credentials read = Credentials::fromJson(
        R"({"clientId":"c","scope":["a"],"expiresAt":785417415.25,"refreshToken":null,"accessToken":"t","extra":{}})");
    EXPECT_EQ(read.accessToken, u"t");
    EXPECT_EQ(read.refreshToken, std::nullopt);
    // 785417415.25 seconds after 2001-01-01 is 2025-11-21 11:30:15 UTC, and the .25 becomes 250
    // ms.
    EXPECT_EQ(read.expiresAt, QDateTime(QDate(2025, 11, 21), QTime(11, 30, 15, 250), Qt::UTC));
    EXPECT_EQ(read.scope, QStringList { QStringLiteral("a") });
    // A whole number of seconds is a number too.
    EXPECT_EQ(Credentials::fromJson(R"({"accessToken":"t","expiresAt":0,"scope":[],"clientId":"c"})").expiresAt,
        QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(Credentials, RefusesAnItemWithAMissingOrMistypedMember)
{
    // In order: not JSON, not an object, then accessToken, expiresAt, scope and clientId each
    // missing, a null accessToken, a numeric refreshToken, an expiry given as a date string, an
    // expiry too large to be a date, scope as one string and scope holding a number. A null
    // refreshToken is accepted above, but a null accessToken is not.
    const char* bad[] = {
        "not json",
        "[]",
        R"({"expiresAt":1,"scope":[],"clientId":"c"})",
        R"({"accessToken":"t","scope":[],"clientId":"c"})",
        R"({"accessToken":"t","expiresAt":1,"clientId":"c"})",
        R"({"accessToken":"t","expiresAt":1,"scope":[]})",
        R"({"accessToken":null,"expiresAt":1,"scope":[],"clientId":"c"})",
        R"({"accessToken":"t","refreshToken":7,"expiresAt":1,"scope":[],"clientId":"c"})",
        R"({"accessToken":"t","expiresAt":"2025-01-01T00:00:00Z","scope":[],"clientId":"c"})",
        R"({"accessToken":"t","expiresAt":1e300,"scope":[],"clientId":"c"})",
        R"({"accessToken":"t","expiresAt":1,"scope":"a b","clientId":"c"})",
        R"({"accessToken":"t","expiresAt":1,"scope":[1],"clientId":"c"})",
    };
    for (const char* json : bad)
        EXPECT_THROW(Credentials::fromJson(QByteArray(json)), JsonError) << json;
}

TEST(Credentials, PrintedFormsHideTheTokens)
{
    std::ostringstream printed;
    printed << sampleCredentials();
    QString debugged;
    QDebug(&debugged) << sampleCredentials();
    // The stream operator, the QDebug operator and gtest's printer must each leave out both sample
    // tokens, which contain "secret", yet still show the client id c-17.
    for (const std::string& text :
        { printed.str(), debugged.toStdString(), ::testing::PrintToString(sampleCredentials()) }) {
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        EXPECT_NE(text.find("c-17"), std::string::npos) << text;
    }
}

class KeychainTokenStoreTest : public ::testing::Test {
protected:
    const QString service = QStringLiteral("app.quillmoor.Tests");
    const QString account = QStringLiteral("oauth");
    std::shared_ptr<test::MemoryKeychainBackend> backend = std::make_shared<test::MemoryKeychainBackend>();
    // Members are initialised in declaration order, so store must stay below service, account and
    // backend, which its constructor receives.
    KeychainTokenStore store { service, account, backend };

    void save(const Credentials& credentials)
    {
        const auto outcome = await(store.save(credentials));
        ASSERT_TRUE(outcome.succeeded());
    }
    std::optional<Credentials> load() { return loaded(store); }
};

TEST_F(KeychainTokenStoreTest, FirstSaveAddsALabelledItemLaterSavesUpdateIt)
{
    save(sampleCredentials());
    // The first save leaves exactly one item, carrying the store's own label.
    ASSERT_EQ(backend->count(), 1);
    EXPECT_EQ(backend->item(service, account)->label, u"Quillmoor");
    EXPECT_EQ(load(), sampleCredentials());

    Credentials next = sampleCredentials();
    next.accessToken = QStringLiteral("newer");
    next.refreshToken.reset();
    // Rewrites the item's label as a user might while keeping its data, to show that a later save
    // changes only the data.
    backend->put(service, account, { backend->item(service, account)->data, QStringLiteral("renamed by the user") });
    save(next);
    EXPECT_EQ(backend->count(), 1);
    // adds stays at 1 because the second save updated the existing item instead of adding another.
    EXPECT_EQ(backend->adds, 1);
    EXPECT_EQ(backend->item(service, account)->label, u"renamed by the user");
    EXPECT_EQ(load(), next);
    // The reset refresh token is dropped from the stored JSON rather than stored as null.
    EXPECT_FALSE(backend->item(service, account)->data.contains("refreshToken"));
}

TEST_F(KeychainTokenStoreTest, ARefusedWriteFailsWithTheStatus)
{
    const std::pair<int, int> refusals[] = { { -25299, 0 }, { 5, 0 }, { 0, -61 } }; // refused update; refused add
    // Both refusal flags are set afresh on each pass, because the backend is shared across
    // iterations.
    for (const auto& [update, add] : refusals) {
        test::MemoryKeychainBackend& keychain = *backend;
        keychain.refuseUpdate = update;
        keychain.refuseAdd = add;
        const auto outcome = await(store.save(sampleCredentials()));
        // The message carries the update status when that was refused, else the add status; for
        // example {0, -61} reports -61.
        const int status = update != 0 ? update : add;
        EXPECT_EQ(outcome.errorAs<AuthError>(),
            AuthError::failed(QStringLiteral("The keyring refused to save your sign-in (%1).").arg(status)))
            << status;
        // No item is left behind after a refused save.
        EXPECT_EQ(backend->count(), 0);
    }
}

TEST_F(KeychainTokenStoreTest, AnUnreadableItemLoadsAsNoneAndStays)
{
    // The second item lacks clientId, so it parses as JSON but not as Credentials.
    for (const QByteArray& data :
        { QByteArray("not json"), QByteArray(R"({"accessToken":"t","expiresAt":1,"scope":[]})") }) {
        backend->put(service, account, { data, QString() });
        EXPECT_EQ(load(), std::nullopt);
        // Loading leaves the unreadable data in place instead of deleting it.
        EXPECT_EQ(backend->item(service, account)->data, data);
    }
}

TEST_F(KeychainTokenStoreTest, ClearRemovesTheItemAndIgnoresAMissingOne)
{
    save(sampleCredentials());
    EXPECT_TRUE(await(store.clear()).succeeded());
    EXPECT_EQ(load(), std::nullopt);
    // A second clear, with nothing stored, still succeeds.
    EXPECT_TRUE(await(store.clear()).succeeded());
    EXPECT_EQ(backend->count(), 0);
}

TEST(InMemoryTokenStore, CountsEverySave)
{
    InMemoryTokenStore store;
    EXPECT_TRUE(await(store.save(sampleCredentials())).succeeded());
    EXPECT_TRUE(await(store.save(sampleCredentials())).succeeded());
    // Two saves of equal credentials still count as two.
    EXPECT_EQ(store.saves(), 2);
    EXPECT_EQ(loaded(store), sampleCredentials());
    EXPECT_TRUE(await(store.clear()).succeeded());
    EXPECT_EQ(store.stored(), std::nullopt);
}

TEST(MemoryClientIdStore, KeepsTheIdInMemory)
{
    MemoryClientIdStore store(QStringLiteral("c-1"));
    EXPECT_EQ(store.load(), u"c-1");
    store.save(QStringLiteral("c-2"));
    EXPECT_EQ(store.load(), u"c-2");
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
}

} // namespace
} // namespace quillmoor
