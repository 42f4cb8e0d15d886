/*
 * Checks what LiveDependencies::make builds from a settings file. With no overrides it gives the
 * production OAuth config, the default web app address and the desktop services. A valid "apiURL"
 * or "webAppURL" moves only its own root, and unusable values fall back to the defaults. Each test
 * writes an INI file with QSettings inside the fixture's QTemporaryDir, so nothing outlives the
 * test. The Wayland tests pass a DesktopSession to choose the idle-time and hotkey kinds, and one
 * starts a fake compositor in a private runtime folder to see which idle source the chain picks.
 */
#include "LiveDependencies.h"
#include "App/AppDependencies.h"
#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "Desktop/DefaultsClientIdStore.h"
#include "Desktop/FakeIdleNotifyCompositor.h"
#include "Desktop/HeapTrimmingTransport.h"
#include "Desktop/IdleTimeSourceChain.h"
#include "Desktop/NetworkInformationReachability.h"
#include "Desktop/PortalGlobalShortcut.h"
#include "Desktop/X11GlobalHotKey.h"
#include "Desktop/X11IdleTimeSource.h"
#include "Net/APIClient.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/KeychainTokenStore.h"
#include "Net/NetworkTransport.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

// Settings of our own in a temporary file: never the user's.
class LiveDependenciesTest : public ::testing::Test {
protected:
    // The path may not exist yet: make is then called on a file with no keys, which the first test
    // relies on for the defaults.
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Quillmoor.conf")); }

    void store(const QString& key, const QVariant& value)
    {
        // QSettings writes the value out when this object is destroyed at the end of store, so a
        // make that follows reads it.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Removed with the fixture, taking the settings file with it, so tests never see each other's
    // overrides.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LiveDependenciesTest, WithoutOverridesUseTheBuiltInServiceAndTheDesktop)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const AppDependencies d = LiveDependencies::make(settingsFile());

    EXPECT_EQ(d.config, OAuthConfig::production());
    EXPECT_EQ(d.webAppURL, QUrl(QStringLiteral("https://app.quillmoor.app")));
    EXPECT_TRUE(d.systemIntegration);
    EXPECT_FALSE(d.fixedNow);
    // The transport is a HeapTrimmingTransport wrapped around a NetworkTransport, so the outer
    // type is cast first and then its inner one is checked.
    const auto trimming = std::dynamic_pointer_cast<HeapTrimmingTransport>(d.transport);
    ASSERT_TRUE(trimming);
    EXPECT_TRUE(std::dynamic_pointer_cast<NetworkTransport>(trimming->inner()));
    const auto tokens = std::dynamic_pointer_cast<KeychainTokenStore>(d.tokenStore);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->account(), u"oauth");
    const auto file = std::dynamic_pointer_cast<FileStateStore>(d.stateStore);
    ASSERT_TRUE(file);
    // Only the end of the path is pinned, so the test holds wherever the data folder lies on the
    // machine.
    EXPECT_TRUE(file->path().endsWith(QStringLiteral("/Quillmoor/state.json")));
    const auto clientIds = std::dynamic_pointer_cast<DefaultsClientIdStore>(d.clientIdStore);
    ASSERT_TRUE(clientIds);
    EXPECT_EQ(clientIds->key(), u"oauth.clientId");
    EXPECT_TRUE(std::dynamic_pointer_cast<QtScheduler>(d.scheduler));
    EXPECT_TRUE(std::dynamic_pointer_cast<NetworkInformationReachability>(d.reachability));
    // Only their presence is checked here; which kinds they are depends on the desktop session, as
    // the Wayland tests below show.
    EXPECT_TRUE(d.openURL && d.idleTime && d.sleepEvents);
    EXPECT_EQ(d.timeZone, QTimeZone::systemTimeZone());
    EXPECT_EQ(d.locale, QLocale::system());
    // The clock is read at every call, not frozen when the set was made.
    EXPECT_GE(d.clock(), before);
    EXPECT_LE(d.clock(), QDateTime::currentDateTimeUtc());
}

TEST_F(LiveDependenciesTest, AValidAPIURLMovesTheRESTAndOAuthRootAlone)
{
    // The port, the path and the trailing slash must all survive unchanged: the expected issuer is
    // exactly the stored string.
    store(QStringLiteral("apiURL"), QStringLiteral("http://127.0.0.1:8080/staging/"));
    AppDependencies d = LiveDependencies::make(settingsFile());

    OAuthConfig expected = OAuthConfig::production();
    expected.issuer = QUrl(QStringLiteral("http://127.0.0.1:8080/staging/"));
    EXPECT_EQ(d.config, expected);
    EXPECT_EQ(d.webAppURL, AppDependencies::defaultWebAppURL());

    // The model's REST client and OAuth client both work under it.
    d.tokenStore = std::make_shared<InMemoryTokenStore>();
    // The keychain store from make is replaced by an in-memory one before the model is built, so
    // building the model reaches no system keychain.
    const AppModel model(d);
    EXPECT_EQ(model.api().baseURL(), expected.issuer);
    EXPECT_EQ(model.oauth().config, expected);
}

TEST_F(LiveDependenciesTest, AValidWebAppURLLeavesTheAPIAlone)
{
    store(QStringLiteral("webAppURL"), QStringLiteral("https://staging.example.com"));
    const AppDependencies d = LiveDependencies::make(settingsFile());
    EXPECT_EQ(d.webAppURL, QUrl(QStringLiteral("https://staging.example.com")));
    EXPECT_EQ(d.config, OAuthConfig::production());
}

TEST_F(LiveDependenciesTest, UnusableOverridesAreIgnored)
{
    // One value for each way an override can fail: empty, unparsable, relative, host missing, a
    // scheme other than http(s), a file path, a space in the host, a leading space, and a list in
    // place of a single string.
    const QVariant unusable[] = {
        QString(),
        QStringLiteral("not a url"),
        QStringLiteral("relative/path"),
        QStringLiteral("https://"),
        QStringLiteral("ftp://files.example.com"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("https://exa mple.com"),
        QStringLiteral(" https://example.com"),
        QStringList { QStringLiteral("https://a.example.com"), QStringLiteral("https://b.example.com") },
    };
    // Both keys get the same value, and each pass overwrites the last, so each make sees just one
    // bad value per key.
    for (const QVariant& value : unusable) {
        store(QStringLiteral("apiURL"), value);
        store(QStringLiteral("webAppURL"), value);
        const AppDependencies d = LiveDependencies::make(settingsFile());
        // The value goes into the failure message so the case that broke is named.
        EXPECT_EQ(d.config, OAuthConfig::production()) << value.toString().toStdString();
        EXPECT_EQ(d.webAppURL, AppDependencies::defaultWebAppURL()) << value.toString().toStdString();
    }
}

TEST_F(LiveDependenciesTest, OnWaylandTheShortcutAndTheIdleTimeComeFromTheDesktopNotFromXWayland)
{
    // A Wayland session that also runs an X server: the X server must not win, and the portal and
    // the idle chain are expected.
    DesktopSession session;
    session.kind = DesktopSession::Kind::wayland;
    session.hasXServer = true;
    const AppDependencies wayland = LiveDependencies::make(settingsFile(), session);
    EXPECT_TRUE(std::dynamic_pointer_cast<IdleTimeSourceChain>(wayland.idleTime));
    EXPECT_TRUE(wayland.sleepEvents);
    // Counts every pressed signal from either hotkey; the final zero shows that building them
    // fires nothing.
    int presses = 0;
    const std::unique_ptr<GlobalHotKey> portal = LiveDependencies::hotKey(session);
    QObject::connect(portal.get(), &GlobalHotKey::pressed, [&] { ++presses; });
    EXPECT_NE(dynamic_cast<PortalGlobalShortcut*>(portal.get()), nullptr);

    // The same session, now X11 with the X server still present, must switch both to their X11
    // kinds.
    session.kind = DesktopSession::Kind::x11;
    const AppDependencies x11 = LiveDependencies::make(settingsFile(), session);
    EXPECT_TRUE(std::dynamic_pointer_cast<X11IdleTimeSource>(x11.idleTime));
    const std::unique_ptr<GlobalHotKey> grab = LiveDependencies::hotKey(session);
    QObject::connect(grab.get(), &GlobalHotKey::pressed, [&] { ++presses; });
    EXPECT_NE(dynamic_cast<X11GlobalHotKey*>(grab.get()), nullptr);
    EXPECT_EQ(presses, 0);
}

TEST_F(LiveDependenciesTest, OnAWaylandCompositorWithIdleNotificationsTheLogNamesThemAsTheIdleSource)
{
    // A compositor of KDE Plasma's or a wlroots desktop's kind: no GNOME idle monitor on the bus,
    // the idle notifications on the Wayland display.
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The runtime folder is made owner-only, as a runtime folder is required to be.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Saved so the variable can be put back once make has run.
    const QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("WAYLAND_DISPLAY", "quillmoor-idle-test");
    test::FakeIdleNotifyCompositor compositor;
    ASSERT_TRUE(compositor.listen("quillmoor-idle-test"));

    test::LogCapture log;
    DesktopSession session;
    session.kind = DesktopSession::Kind::wayland;
    session.hasXServer = true;
    const AppDependencies d = LiveDependencies::make(settingsFile(), session);
    // The variables are put back straight after make, so only make sees the fake display.
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("XDG_RUNTIME_DIR", previousRuntime);
    const auto chain = std::dynamic_pointer_cast<IdleTimeSourceChain>(d.idleTime);
    ASSERT_TRUE(chain);
    // The chain settles asynchronously; wait up to 10 s for it to choose a source or give up
    // before reading the log.
    ASSERT_TRUE(test::waitUntil([&] { return chain->chosen() || chain->hasGivenUp(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(log.contains("quillmoor.desktop",
        QStringLiteral("Idle time comes from the Wayland compositor's idle notifications (ext-idle-notify-v1)")))
        << log.lines().join(u'\n').toStdString();

    // Input resets it.
    compositor.idle();
    // idle() has the fake compositor report the seat idle, and the source must then report at
    // least 10 seconds; resume() must bring it back under one second.
    ASSERT_TRUE(test::waitUntil([&] { return d.idleTime->idleSeconds() >= 10.0; }));
    compositor.resume();
    EXPECT_TRUE(test::waitUntil([&] { return d.idleTime->idleSeconds() < 1.0; }));
}
