#include "Desktop/DefaultsClientIdStore.h"
#include "Desktop/QtKeychainBackend.h"
#include "Net/AuthError.h"
#include "Net/KeychainTokenStore.h"
#include "support/AwaitTask.h"
#include "support/StoredCredentials.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using test::await;
using test::loaded;
using test::sampleCredentials;

TEST(DefaultsClientIdStore, KeepsTheIdUnderItsKey)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("settings.ini"));
    DefaultsClientIdStore store(QStringLiteral("oauth.clientId"), file);
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(QStringLiteral("c-17"));
    EXPECT_EQ(DefaultsClientIdStore(QStringLiteral("oauth.clientId"), file).load(), u"c-17");
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("oauth.clientId")).toString(), u"c-17");
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);

    // What someone else left under the key that is not a text is no client id.
    QSettings(file, QSettings::IniFormat)
        .setValue(QStringLiteral("oauth.clientId"), QStringList { QStringLiteral("a"), QStringLiteral("b") });
    EXPECT_EQ(store.load(), std::nullopt);
}

// Whether a Secret Service answers on the session bus with its default collection unlocked. A
// locked one would prompt for a password, or refuse, on a developer's desktop.
bool unlockedSecretServiceAnswers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // A plain call: an interface object would introspect the service and keep a meta-object that
    // Qt never frees, which the leak checker reports.
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets/aliases/default"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusReply<QDBusVariant> locked = bus.call(get);
    return locked.isValid() && !locked.value().variant().toBool();
}

// The real Secret Service that scripts/test starts, unlocked, in its D-Bus session.
TEST(KeychainTokenStore, WritesReadsAndClearsARealKeyringItem)
{
    if (!unlockedSecretServiceAnswers())
        GTEST_SKIP() << "no unlocked Secret Service on the session bus (scripts/test starts one)";
    const QString service
        = QStringLiteral("app.quillmoor.Tests.%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    KeychainTokenStore store(service, QStringLiteral("oauth"), std::make_shared<QtKeychainBackend>());

    EXPECT_EQ(loaded(store), std::nullopt);
    const auto first = await(store.save(sampleCredentials()));
    ASSERT_TRUE(first.succeeded()) << (first.errorAs<AuthError>() ? first.errorAs<AuthError>()->message().toStdString()
                                                                  : "");
    EXPECT_EQ(loaded(store), sampleCredentials());

    Credentials next = sampleCredentials();
    next.accessToken = QStringLiteral("next");
    ASSERT_TRUE(await(store.save(next)).succeeded());
    EXPECT_EQ(loaded(store), next);

    ASSERT_TRUE(await(store.clear()).succeeded());
    EXPECT_EQ(loaded(store), std::nullopt);
}

} // namespace
} // namespace quillmoor
