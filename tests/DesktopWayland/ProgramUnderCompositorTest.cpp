#include "DesktopWayland/HeadlessCompositor.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// The `quillmoor` program on the headless Wayland desktop, in a home of its own, with a stand-in
// for xdg-mime (the first program it starts) that writes down the environment it was given.
class ProgramUnderCompositorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HeadlessCompositor::shared().isRunning())
            GTEST_SKIP() << HeadlessCompositor::shared().failure();
        ASSERT_TRUE(m_home.isValid());
        for (const char* folder : { "config", "data", "cache", "bin" })
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        QFile stand(path("bin/xdg-mime"));
        ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
        stand.write("#!/bin/sh\necho \"platform=${QT_QPA_PLATFORM-none}\" >> \"$HOME/children\"\n");
        stand.close();
        stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        m_environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        m_environment.insert(QStringLiteral("PATH"), path("bin") + u':' + m_environment.value(QStringLiteral("PATH")));
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_environment.remove(QStringLiteral("QUILLMOOR_TEST_PLATFORM"));
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(5000))
            m_app.kill();
        m_app.waitForFinished(5000);
    }

    QString path(const char* relative) const { return m_home.filePath(QString::fromLatin1(relative)); }

    // Starts the program and waits until it listens for the sign-in's redirect: it is up.
    ::testing::AssertionResult startsAndStaysUp()
    {
        m_app.setProcessEnvironment(m_environment);
        m_app.start(QStringLiteral(QUILLMOOR_PROGRAM));
        if (!m_app.waitForStarted(10000))
            return ::testing::AssertionFailure() << "did not start";
        const QString socket = m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"))
            + QStringLiteral("/quillmoor-callback-%1").arg(geteuid());
        waitUntil([&] { return QFileInfo::exists(socket) || m_app.state() == QProcess::NotRunning; }, 15s);
        pump(1000ms);
        if (m_app.state() == QProcess::NotRunning)
            return ::testing::AssertionFailure()
                << "ended with " << m_app.exitCode() << " (status " << m_app.exitStatus() << ")";
        return ::testing::AssertionSuccess();
    }

    // What the stand-in for xdg-mime wrote down, once the program ran it.
    QString children()
    {
        QFile file(path("children"));
        waitUntil([&] { return file.exists(); }, 15s);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_app;
};

} // namespace

TEST_F(ProgramUnderCompositorTest, RunsOnXWaylandWithoutPassingItsPlatformOnToTheProgramsItStarts)
{
    ASSERT_TRUE(startsAndStaysUp());
    EXPECT_EQ(children(), QStringLiteral("platform=none"));
}

TEST_F(ProgramUnderCompositorTest, RunsNativelyWhenTheXDisplayCannotBeOpened)
{
    // DISPLAY names XWayland, but without its authority (a systemd user unit, sudo -u) XWayland
    // refuses the connection.
    m_environment.remove(QStringLiteral("XAUTHORITY"));
    ASSERT_TRUE(startsAndStaysUp());
}
