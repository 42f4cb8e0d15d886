/*
 * Plays the desktop notification server for a test on a session-bus connection of its own. The
 * constructor opens that connection under a name built from the process id and a per-process
 * counter, exports this object's slots at the standard path and claims the same name as the
 * service. Notify appends to `shown` and CloseNotification appends to `closed`, which tests read
 * directly. The emit methods send from that connection, so their signals carry the service's name.
 * The destructor gives up the name, the object and the connection in that order.
 */
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace quillmoor::test {

// A notification server (org.freedesktop.Notifications) on a connection of its own to the test's
// session bus, under a bus name unique to the test, recording what it is asked.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    // Each server in one process gets a new counter value, so the connection and the service have
    // a name no other server here uses. m_name is declared before m_connection, so it is built
    // first and can name the connection.
    FakeNotificationServer()
        : m_name(QStringLiteral("org.quillmoor.test.Notifications.p%1n%2").arg(QCoreApplication::applicationPid()).arg(++s_count))
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
        // The && chain stops at the first failure: if the bus cannot be reached, nothing is
        // registered and isRegistered() reports false.
        m_registered = m_connection.isConnected()
            && m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(m_name);
    }

    ~FakeNotificationServer() override
    {
        m_connection.unregisterService(m_name);
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_name);
    }

    bool isRegistered() const { return m_registered; }
    const QString& serviceName() const { return m_name; }

    // Sends one of the server's signals, from the connection that owns the server's name.
    void emitActionInvoked(uint id, const QString& action) { sendSignal(QStringLiteral("ActionInvoked"), {id, action}); }
    void emitNotificationClosed(uint id, uint reason) { sendSignal(QStringLiteral("NotificationClosed"), {id, reason}); }

    std::vector<Notification> shown;
    std::vector<uint> closed;

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary, const QString& body,
        const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(appIcon);
        // Ids count up from m_nextId, so the first Notify returns 41 and the next 42. A nonzero
        // replacesId is only recorded; a new id is still handed out.
        const uint id = m_nextId++;
        shown.push_back({id, appName, replacesId, summary, body, actions, hints, expireTimeout});
        return id;
    }
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    // The path and interface match what the constructor registered, and the signal names no
    // destination.
    void sendSignal(const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }

    static inline int s_count = 0;
    QString m_name;
    QDBusConnection m_connection;
    bool m_registered = false;
    uint m_nextId = 41;
};

} // namespace quillmoor::test
