#include "Desktop/LogindSleepEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>

namespace quillmoor {

namespace {

const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");

class LogindSleepWatch final : public QObject, public SleepWatch {
    Q_OBJECT

public:
    LogindSleepWatch(
        QDBusConnection bus, QString service, std::function<void()> willSleep, std::function<void()> didWake)
        : m_bus(std::move(bus))
        , m_service(std::move(service))
        , m_willSleep(std::move(willSleep))
        , m_didWake(std::move(didWake))
    {
        if (!m_bus.isConnected())
            return;
        // Naming the service makes Qt accept the signal only from the name's current owner.
        m_connected = m_bus.connect(m_service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        if (m_connected && m_willSleep)
            takeInhibitor();
    }

    ~LogindSleepWatch() override
    {
        if (m_connected) {
            m_bus.disconnect(m_service, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(prepareForSleep(bool)));
        }
    }

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep)
    {
        m_asleep = goingToSleep;
        // A callback may end this watch (a report that stops the timer stops the idle monitor), so it
        // runs from a copy and nothing of the watch is touched after it when it is gone.
        QPointer<LogindSleepWatch> alive(this);
        if (goingToSleep) {
            if (auto willSleep = m_willSleep)
                willSleep();
            // Closing the descriptor tells logind this client is ready for the sleep.
            if (alive)
                m_inhibitor = QDBusUnixFileDescriptor();
        } else {
            if (auto didWake = m_didWake)
                didWake();
            if (alive && m_willSleep && !m_inhibitor.isValid())
                takeInhibitor();
        }
    }

private:
    void takeInhibitor()
    {
        QDBusMessage call
            = QDBusMessage::createMethodCall(m_service, managerPath, managerInterface, QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("Quillmoor")
             << QStringLiteral("Asks about the time away when the computer sleeps while a timer runs")
             << QStringLiteral("delay");
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
            QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
            finished->deleteLater();
            // No logind, or it refused: sleep reports still come, only without the head start.
            // An answer that arrives once the machine is already going to sleep is let go at once.
            if (reply.isValid() && !m_asleep)
                m_inhibitor = reply.value();
        });
    }

    QDBusConnection m_bus;
    QString m_service;
    std::function<void()> m_willSleep;
    std::function<void()> m_didWake;
    QDBusUnixFileDescriptor m_inhibitor;
    bool m_connected = false;
    bool m_asleep = false;
};

} // namespace

LogindSleepEvents::LogindSleepEvents()
    : m_service(QString::fromLatin1(serviceName))
{
}

LogindSleepEvents::LogindSleepEvents(QDBusConnection bus, QString service)
    : m_bus(std::move(bus))
    , m_service(std::move(service))
{
}

std::unique_ptr<SleepWatch> LogindSleepEvents::watch(std::function<void()> willSleep, std::function<void()> didWake)
{
    return std::make_unique<LogindSleepWatch>(
        m_bus.value_or(QDBusConnection::systemBus()), m_service, std::move(willSleep), std::move(didWake));
}

} // namespace quillmoor

#include "LogindSleepEvents.moc"
