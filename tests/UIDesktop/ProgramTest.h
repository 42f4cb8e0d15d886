#pragma once

#include "fakeservice/FakeService.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillmoor::test {

// The `quillmoor` program itself, started on the test's X server and D-Bus session in a home of its
// own (settings, data, runtime folder), pointed at a fake service. A test may change the program's
// environment (`m_environment`) before launch().
class ProgramTest : public ::testing::Test {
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

    // Starts the program and waits until it listens for redirects, that is until it is up.
    void launch()
    {
        using namespace std::chrono_literals;
        m_app.setProcessEnvironment(m_environment);
        m_app.start(QStringLiteral(QUILLMOOR_PROGRAM));
        ASSERT_TRUE(m_app.waitForStarted(10000));
        const QString socket = path("runtime") + QStringLiteral("/quillmoor-callback-%1").arg(geteuid());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(socket) || m_app.state() == QProcess::NotRunning; }, 15s));
        pump(1000ms);
        ASSERT_EQ(m_app.state(), QProcess::Running);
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
    FakeService m_service;
    QProcessEnvironment m_environment;
    QProcess m_app;
};

} // namespace quillmoor::test
