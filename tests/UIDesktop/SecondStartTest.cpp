#include "AppDelegate.h"
#include "Desktop/CallbackRelay.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// Later starts of the `quillmoor` program while this test plays the running instance: it holds
// the instance lock and serves (or not) the relay in the program's runtime folder.
class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        QFile::setPermissions(
            m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_relay = std::make_unique<CallbackRelay>(QStringLiteral("quillmoor"), relayName(), 1000ms);
        QObject::connect(m_relay.get(), &CallbackRelay::received, [this](const QUrl& url) { m_received.append(url); });
    }

    QString relayName() const { return m_runtime.filePath(QStringLiteral("quillmoor-callback-%1").arg(geteuid())); }

    // Starts the program with `arguments` and serves the relay while it runs; its exit code, or -1
    // when it was still running after `limit` (it had become an app of its own).
    int start(const QStringList& arguments, std::chrono::milliseconds limit = 20s)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("HOME"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtime.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_runtime.filePath(QStringLiteral("data")));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLMOOR_PROGRAM), arguments);
        const bool ended = test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, limit);
        m_errors = QString::fromLocal8Bit(program.readAllStandardError());
        if (!ended) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir m_runtime;
    std::unique_ptr<CallbackRelay> m_relay;
    QList<QUrl> m_received;
    QString m_errors;
};

} // namespace

TEST_F(SecondStartTest, WaitsOutARelayKeptBusyByIdleConnections)
{
    ASSERT_TRUE(m_relay->listen()) << m_relay->errorString().toStdString();
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < CallbackRelay::maxConnections; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(relayName());
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    test::pump(100ms);

    EXPECT_EQ(start({ QStringLiteral("--quick-add") }), 0) << m_errors.toStdString();
    test::pump(100ms);
    EXPECT_EQ(m_received, QList<QUrl> { AppDelegate::quickAddURL() });
}

TEST_F(SecondStartTest, NeverBecomesASecondAppWhenTheRunningOneCannotBeReached)
{
    // The running instance holds the lock but does not listen (hung, or its socket is gone).
    ASSERT_TRUE(m_relay->claim());
    EXPECT_EQ(start({}), 1);
    EXPECT_TRUE(m_errors.contains(QStringLiteral("already running"))) << m_errors.toStdString();
}
