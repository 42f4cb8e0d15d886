#include "DesktopX11/X11Session.h"
#include "fakeservice/FakeService.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// The `quillmoor` program itself, started on the test's X server and D-Bus session in a home of its
// own (settings, data, runtime folder), pointed at a fake service.
class ProgramSmokeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_service.start(0);
        for (const char* folder : { "config/Quillmoor", "data", "cache", "runtime" })
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        QFile::setPermissions(
            path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile settings(path("config/Quillmoor/Quillmoor.conf"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // The service's address exactly as it names itself: the sign-in checks its issuer by it.
        const QByteArray root = m_service.baseUrl().toString().toUtf8();
        settings.write("[General]\napiURL=" + root + "\nwebAppURL=" + root + "web\n");
        settings.close();

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_app.setProcessEnvironment(m_environment);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(5000))
                m_app.kill();
            m_app.waitForFinished(5000);
        }
        m_service.stop();
    }

    QString path(const char* relative) const { return m_home.filePath(QString::fromLatin1(relative)); }

    // A second start of the program with `arguments`; its exit code (-1 when it did not end in time).
    int runAgain(const QStringList& arguments, bool withDisplay = true)
    {
        QProcess second;
        QProcessEnvironment environment = m_environment;
        if (!withDisplay)
            environment.remove(QStringLiteral("DISPLAY"));
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(QUILLMOOR_PROGRAM), arguments);
        if (!second.waitForFinished(15000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Visible top-level windows named exactly "Quillmoor" (the popover).
    static QString visiblePopovers()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^Quillmoor$") });
        search.waitForFinished(5000);
        return QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir m_home;
    test::FakeService m_service;
    QProcessEnvironment m_environment;
    QProcess m_app;
};

} // namespace

TEST_F(ProgramSmokeTest, StaysUpTakesARelayedRedirectAndOpensItsWindowForASecondStart)
{
    m_app.start(QStringLiteral(QUILLMOOR_PROGRAM));
    ASSERT_TRUE(m_app.waitForStarted(10000));
    // It listens for redirects once it is up.
    const QString socket = path("runtime") + QStringLiteral("/quillmoor-callback-%1").arg(geteuid());
    ASSERT_TRUE(
        test::waitUntil([&] { return QFileInfo::exists(socket) || m_app.state() == QProcess::NotRunning; }, 15s));
    test::pump(1000ms);
    ASSERT_EQ(m_app.state(), QProcess::Running);
    EXPECT_TRUE(visiblePopovers().isEmpty());

    // A redirect from the browser reaches the running app, which answers; the second process ends,
    // needing no display for that.
    EXPECT_EQ(runAgain({ QStringLiteral("quillmoor://oauth/callback?code=c-1&state=s-1") }, false), 0);
    // A start without a redirect asks the running app to show itself.
    EXPECT_EQ(runAgain({}), 0);
    EXPECT_TRUE(test::waitUntil([] { return !visiblePopovers().isEmpty(); }, 5s));
    test::pump(500ms);
    EXPECT_EQ(m_app.state(), QProcess::Running);
    // It installed the window system of its X session: the window asks to stay out of the taskbar.
    test::OtherX11Client x11;
    const auto popover = static_cast<xcb_window_t>(visiblePopovers().section(u'\n', 0, 0).toUInt());
    EXPECT_TRUE(x11.property(popover, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(x11.atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_EQ(x11.property(popover, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<uint32_t> { 0xFFFFFFFFu });

    // It made itself the handler of its links, for this user.
    const QString entry = path("data") + QStringLiteral("/applications/quillmoor.desktop");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(entry); }, 15s));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=" + QByteArray(QUILLMOOR_PROGRAM) + " %u"));
}
