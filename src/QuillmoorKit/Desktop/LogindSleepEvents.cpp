#include "Desktop/LogindSleepEvents.h"

#include "Desktop/DBusReplies.h"

#include "OrgFreedesktopLogin1ManagerInterface.h"

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPointer>

namespace quillmoor {

namespace {

const QString managerPath = QStringLiteral("/org/freedesktop/login1");

using Manager = OrgFreedesktopLogin1ManagerInterface;

class LogindSleepWatch final : public QObject, public SleepWatch {
public:
    LogindSleepWatch(std::shared_ptr<Manager> manager, std::function<void()> willSleep, std::function<void()> didWake)
        : m_manager(std::move(manager))
        , m_willSleep(std::move(willSleep))
        , m_didWake(std::move(didWake))
    {
        if (!m_manager)
            return;
        // The proxy takes the signal only from the current owner of logind's name.
        connect(m_manager.get(), &Manager::PrepareForSleep, this, &LogindSleepWatch::prepareForSleep);
        if (m_willSleep)
            takeInhibitor();
    }

private:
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

    void takeInhibitor()
    {
        const QString why = QStringLiteral("Asks about the time away when the computer sleeps while a timer runs");
        DBusReplies::whenAnswered(
            m_manager->Inhibit(QStringLiteral("sleep"), QStringLiteral("Quillmoor"), why, QStringLiteral("delay")),
            this, [this](const QDBusPendingReply<QDBusUnixFileDescriptor>& reply) {
                // No logind, or it refused: sleep reports still come, only without the head start.
                // An answer that arrives once the machine is already going to sleep is let go at once.
                if (reply.isValid() && !m_asleep)
                    m_inhibitor = reply.value();
            });
    }

    std::shared_ptr<Manager> m_manager;
    std::function<void()> m_willSleep;
    std::function<void()> m_didWake;
    QDBusUnixFileDescriptor m_inhibitor;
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
    if (!m_manager) {
        const QDBusConnection bus = m_bus.value_or(QDBusConnection::systemBus());
        if (bus.isConnected())
            m_manager = std::make_shared<Manager>(m_service, managerPath, bus);
    }
    return std::make_unique<LogindSleepWatch>(m_manager, std::move(willSleep), std::move(didWake));
}

} // namespace quillmoor
