/*
 * Starts a private dbus-daemon and a headless mutter on it, inside their own runtime folder and
 * Wayland display, and checks that DBusIdleTimeSource picks mutter's idle monitor over the screen
 * saver. It also checks that the idle time it reports grows in seconds. start() gives a reason
 * text on failure and empty text on success. The destructor stops both processes and drops the
 * named bus connection. The test is skipped when mutter is missing.
 */
#include "Desktop/DBusIdleTimeSource.h"
#include "support/WaitUntil.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// A real headless mutter on a bus of its own, in a runtime folder of its own, as on a GNOME
// Wayland session without X. Services the bus starts on demand inherit its environment, so the
// session's variables are set before the bus starts.
class HeadlessMutter {
public:
    // The connection is opened under this name in start() and released under the same name in the
    // destructor.
    static constexpr const char* busName = "quillmoor-headless-mutter";

    // Empty when mutter or the bus daemon is not installed or mutter did not come up.
    QString start()
    {
        // Both programs are looked up on PATH. A missing one is reported as a reason rather than
        // as a crash.
        const QString mutter = QStandardPaths::findExecutable(QStringLiteral("mutter"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (mutter.isEmpty() || daemon.isEmpty() || !m_runtime.isValid())
            return QStringLiteral("mutter or dbus-daemon is not installed");
        // The runtime folder is restricted to its owner, as a session's runtime folder is.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("quillmoor-test"));
        // DISPLAY is dropped so that nothing started here reaches an X server of the machine
        // running the tests.
        environment.remove(QStringLiteral("DISPLAY"));

        m_bus.setProcessEnvironment(environment);
        m_bus.start(
            daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        // With --print-address the daemon writes its address as its first output line. A 10 s
        // silence counts as a failed start.
        if (!m_bus.waitForReadyRead(10'000))
            return QStringLiteral("the bus daemon did not start");
        // The line ends in a newline, which trimmed() removes before the address is used.
        const QString address = QString::fromLocal8Bit(m_bus.readLine()).trimmed();

        // The address is only known once the bus is running, so it is added afterwards, and mutter
        // joins this bus and not the user's.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_mutter.setProcessEnvironment(environment);
        // mutter's errors go to the test output and its regular output is discarded.
        m_mutter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mutter.setStandardOutputFile(QProcess::nullDevice());
        m_mutter.start(mutter,
            { QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"), QStringLiteral("--wayland-display"),
                QStringLiteral("quillmoor-test") });
        // The test talks to the private bus through its own named connection, never through the
        // session bus.
        m_connection = QDBusConnection::connectToBus(address, QString::fromLatin1(busName));
        const bool up = test::waitUntil(
            [&] {
                // The wait ends early if mutter exits, rather than running out the full 30 s.
                return m_mutter.state() == QProcess::NotRunning
                    || m_connection.interface()->isServiceRegistered(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
            },
            30s);
        // `up` is also true when mutter has exited, so its state is checked again.
        if (!up || m_mutter.state() == QProcess::NotRunning)
            return QStringLiteral("mutter did not come up");
        return {};
    }

    ~HeadlessMutter()
    {
        // mutter is stopped before the bus it uses. Each process gets 10 s to end on terminate()
        // before it is killed.
        for (QProcess* process : { &m_mutter, &m_bus }) {
            process->terminate();
            if (!process->waitForFinished(10'000))
                process->kill();
            process->waitForFinished();
        }
        // Releasing the name lets a later test open a connection under the same name.
        QDBusConnection::disconnectFromBus(QString::fromLatin1(busName));
    }

    const QDBusConnection& bus() const { return m_connection; }

private:
    QTemporaryDir m_runtime;
    QProcess m_bus;
    QProcess m_mutter;
    // This is an unconnected placeholder until start() replaces it.
    QDBusConnection m_connection { QString() };
};

} // namespace

TEST(DBusIdleTimeSourceUnderMutter, ChoosesMuttersIdleMonitorAndCountsUpInSeconds)
{
    // A missing mutter skips the test. A missing bus daemon is reported by start() as a failure
    // instead.
    if (QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty())
        GTEST_SKIP() << "mutter is not installed";
    HeadlessMutter mutter;
    const QString failure = mutter.start();
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();

    // The list gives mutter first and the screen saver as the fallback.
    DBusIdleTimeSource source(
        mutter.bus(), { DBusIdleTimeSource::Service::mutterIdleMonitor(), DBusIdleTimeSource::Service::screenSaver() });
    ASSERT_TRUE(test::waitUntil([&] { return source.chosen().has_value(); }, 10s));
    EXPECT_EQ(*source.chosen(), DBusIdleTimeSource::Service::mutterIdleMonitor());

    // Nobody touches the headless session: its idle time only grows, in milliseconds.
    const double first = source.idleSeconds();
    // pump runs the event loop for the given time.
    test::pump(1500ms);
    // This read asks the service for a fresh answer, which arrives during the next pump, so
    // `later` rests on a new answer and not on the old one aged.
    source.idleSeconds();
    test::pump(200ms);
    const double later = source.idleSeconds();
    EXPECT_GE(later - first, 1.0);
    // About 1.7 s have passed. A value read in milliseconds would be in the thousands.
    EXPECT_LT(later - first, 30.0) << "seconds, not milliseconds";
}
