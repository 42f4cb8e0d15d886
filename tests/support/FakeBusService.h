#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QObject>
#include <QVariantList>

namespace quillmoor::test {

// A stand-in for a system service: an object on a connection of its own to the test's session
// bus, owning a bus name unique to the test (tests run side by side on one bus), so the client
// under test talks to it through the bus exactly as to the real service.
class FakeBusService : public QObject {
public:
    bool isRegistered() const { return m_registered; }
    const QString& serviceName() const { return m_name; }

    // Sends a signal that names this service's path and interface from another client, one that
    // does not own the service's name; returns once the bus has routed it.
    void sendForgedSignal(const QString& interface, const QString& name, const QVariantList& arguments)
    {
        sendForgedSignalAt(m_path, interface, name, arguments);
    }

    // The same from another object of the service (services that make objects per request).
    void sendForgedSignalAt(
        const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        const QString forger = m_name + QStringLiteral(".forger");
        {
            QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, forger);
            QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
            signal.setArguments(arguments);
            connection.send(signal);
            // The bus answers a connection's calls in order, so this answer comes after the signal went out.
            connection.interface()->isServiceRegistered(m_name);
        }
        QDBusConnection::disconnectFromBus(forger);
    }

    // Ends the service's connection, as its process ending does: the bus frees its name, and its
    // objects go.
    void quit()
    {
        const QString connection = m_connection.name();
        m_connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(connection);
        m_registered = false;
    }

    // Comes back under the same name on a new connection (another unique name), as the service
    // started again; its objects are published again.
    void restart()
    {
        quit();
        m_connection = QDBusConnection::connectToBus(
            QDBusConnection::SessionBus, m_name + QStringLiteral(".run%1").arg(++m_runs));
        publish();
    }

protected:
    FakeBusService(const QString& kind, const QString& path)
        : m_name(QStringLiteral("org.quillmoor.test.%1.p%2n%3")
                     .arg(kind)
                     .arg(QCoreApplication::applicationPid())
                     .arg(++s_count))
        , m_path(path)
        , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
    }

    ~FakeBusService() override
    {
        // Not after quit(): a connection that is gone has no bus to ask.
        if (m_connection.isConnected()) {
            m_connection.unregisterService(m_name);
            m_connection.unregisterObject(m_path);
        }
        QDBusConnection::disconnectFromBus(m_connection.name());
    }

    // Called by the subclass once it is whole, so that every slot of it is exported.
    void publish()
    {
        m_registered = m_connection.registerObject(m_path, this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(m_name);
    }

    // Sends a signal from the connection that owns the service's name.
    void sendSignal(const QString& interface, const QString& name, const QVariantList& arguments)
    {
        sendSignalAt(m_path, interface, name, arguments);
    }

    // The same from another object of the service (services that make objects per request).
    void sendSignalAt(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        m_connection.send(signal);
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QString m_path;
    QDBusConnection m_connection;
    int m_runs = 0;
    bool m_registered = false;
};

} // namespace quillmoor::test
