#pragma once

#include "App/ForgottenTimerNotifying.h"
#include "App/Scheduler.h"
#include "App/SleepEvents.h"
#include "Core/Clock.h"
#include "Desktop/LogindSleepEvents.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class OrgFreedesktopNotificationsInterface;

namespace quillmoor {

// The reminder shown when a timer has run for 9 hours, as a desktop notification
// (org.freedesktop.Notifications) with a stop and a keep action. A notification server cannot
// schedule, so the notifier keeps the one pending reminder on its own timer, measured against
// wall time: a timer stands still while the computer sleeps, so after a wake it is set again from
// the clock, and a reminder whose time passed during the sleep shows at once.
class ForgottenTimerNotifier final : public ForgottenTimerNotifying {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* categoryIdentifier = "FORGOTTEN_TIMER";
    static constexpr const char* stopActionIdentifier = "STOP_TIMER";
    static constexpr const char* keepActionIdentifier = "KEEP_TIMER";
    // A reminder is never due sooner than this after it was scheduled.
    static constexpr qint64 shortestDelaySeconds = 5;

    // `service` is the notification server's bus name; tests put a stand-in under a name of their own.
    ForgottenTimerNotifier(Clock now, Scheduler& scheduler,
        std::shared_ptr<SleepEvents> sleepEvents = std::make_shared<LogindSleepEvents>(),
        QDBusConnection bus = QDBusConnection::sessionBus(), QString service = QString::fromLatin1(serviceName));
    ~ForgottenTimerNotifier() override;

    void update(const std::optional<LocalEntry>& running) override;

    // The key (entry key and fire time) of the reminder last scheduled; nullopt when none is.
    const std::optional<QString>& scheduledFor() const { return m_scheduledFor; }
    // When the pending reminder will show; nullopt when none is waiting to be shown.
    const std::optional<QDateTime>& dueAt() const { return m_dueAt; }

private:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);
    void arm();
    void timerFired();
    void show();
    void withdraw();
    void closeNotification(uint id);

    Clock m_now;
    Scheduler& m_scheduler;
    std::shared_ptr<SleepEvents> m_sleepEvents;
    // Null without a session bus.
    std::unique_ptr<OrgFreedesktopNotificationsInterface> m_server;

    std::optional<QString> m_scheduledFor;
    QString m_title;
    std::optional<QDateTime> m_dueAt;
    std::unique_ptr<ScheduledTimer> m_timer;
    std::unique_ptr<SleepWatch> m_wakeWatch;
    // Id of the notification on screen; 0 when none is.
    uint m_shownId = 0;
    // Changes whenever the reminder is withdrawn or replaced, so a notification whose id arrives
    // after that is closed instead of kept.
    quint64 m_generation = 0;
};

} // namespace quillmoor
