#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace quillmoor::test {

// A stand-in for systemd-logind's manager on a connection of its own to the test's session bus,
// under a bus name unique to the test. Each inhibitor it hands out is the write end of a pipe whose
// read end it keeps, so it can tell when the client has let go of it.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    FakeLogind()
        : m_name(QStringLiteral("org.quillmoor.test.Logind.p%1n%2").arg(QCoreApplication::applicationPid()).arg(++s_count))
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
        m_registered = m_connection.isConnected()
            && m_connection.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(m_name);
    }

    ~FakeLogind() override
    {
        for (int fd : m_readEnds)
            ::close(fd);
        m_connection.unregisterService(m_name);
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(m_name);
    }

    bool isRegistered() const { return m_registered; }
    const QString& serviceName() const { return m_name; }

    void emitPrepareForSleep(bool start)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << start;
        m_connection.send(signal);
    }

    // Whether every copy of inhibitor `index` has been closed.
    bool released(size_t index) const
    {
        char byte;
        return index < m_readEnds.size() && ::read(m_readEnds[index], &byte, 1) == 0;
    }

    // The arguments of each Inhibit call: what, who, why, mode.
    std::vector<QStringList> inhibits;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        inhibits.push_back({what, who, why, mode});
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        m_readEnds.push_back(ends[0]);
        // The descriptor object keeps a copy of its own; this end is closed here.
        QDBusUnixFileDescriptor inhibitor(ends[1]);
        ::close(ends[1]);
        return inhibitor;
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_connection;
    bool m_registered = false;
    std::vector<int> m_readEnds;
};

} // namespace quillmoor::test
