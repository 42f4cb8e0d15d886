#include "Desktop/ForgottenTimerNotifier.h"

#include "Core/KitBundleToken.h"
#include "Desktop/DBusReplies.h"

#include "OrgFreedesktopNotificationsInterface.h"

#include <QVariantMap>

#include <algorithm>
#include <chrono>

namespace quillmoor {

ForgottenTimerNotifier::ForgottenTimerNotifier(
    Clock now, Scheduler& scheduler, std::shared_ptr<SleepEvents> sleepEvents, QDBusConnection bus, QString service)
    : m_now(std::move(now))
    , m_scheduler(scheduler)
    , m_sleepEvents(std::move(sleepEvents))
{
    if (!bus.isConnected())
        return;
    m_server = std::make_unique<OrgFreedesktopNotificationsInterface>(
        service, QStringLiteral("/org/freedesktop/Notifications"), bus);
    // The proxy takes these signals only from the server that owns the name.
    connect(m_server.get(), &OrgFreedesktopNotificationsInterface::ActionInvoked, this,
        &ForgottenTimerNotifier::actionInvoked);
    connect(m_server.get(), &OrgFreedesktopNotificationsInterface::NotificationClosed, this,
        &ForgottenTimerNotifier::notificationClosed);
}

ForgottenTimerNotifier::~ForgottenTimerNotifier() = default;

void ForgottenTimerNotifier::update(const std::optional<LocalEntry>& running)
{
    if (!running || !running->runningSince) {
        if (m_scheduledFor) {
            withdraw();
            m_scheduledFor.reset();
        }
        return;
    }
    const QDateTime fire = fireTime(*running);
    // Whole seconds since 1970, truncated toward zero.
    const QString key = running->key + QLatin1Char('|') + QString::number(fire.toMSecsSinceEpoch() / 1000);
    if (m_scheduledFor == key)
        return;
    m_scheduledFor = key;
    withdraw();
    m_title = title(*running);
    m_dueAt = std::max(fire, m_now().addSecs(shortestDelaySeconds));
    arm();
}

void ForgottenTimerNotifier::arm()
{
    const qint64 delay = std::max<qint64>(0, m_now().msecsTo(*m_dueAt));
    m_timer = m_scheduler.singleShot(std::chrono::milliseconds(delay), [this] { timerFired(); });
    if (!m_wakeWatch && m_sleepEvents) {
        m_wakeWatch = m_sleepEvents->watch({}, [this] {
            if (m_dueAt)
                arm();
        });
    }
}

void ForgottenTimerNotifier::timerFired()
{
    if (!m_dueAt)
        return;
    // A timer may fire early (a clock set back, the longest delay a timer holds): wait out the rest.
    if (m_now() < *m_dueAt) {
        arm();
        return;
    }
    m_dueAt.reset();
    m_timer.reset();
    m_wakeWatch.reset();
    show();
}

void ForgottenTimerNotifier::show()
{
    // Without a bus the reminder is lost, as when the server refuses it.
    if (!m_server)
        return;
    const QStringList actions { QString::fromLatin1(stopActionIdentifier), KitBundleToken::text("Stop the timer"),
        QString::fromLatin1(keepActionIdentifier),
        KitBundleToken::text("Keep it running", "A button in the forgotten-timer notification.") };
    const QVariantMap hints { { QStringLiteral("category"), QString::fromLatin1(categoryIdentifier) },
        { QStringLiteral("desktop-entry"), QStringLiteral("quillmoor") } };
    const QString body = KitBundleToken::plural(
        "Your timer has been running for %lld hours.", "The forgotten-timer notification's text (9 hours).", 9);
    // No id to replace, no icon, the server's default expiry.
    const quint64 generation = m_generation;
    DBusReplies::whenAnswered(
        m_server->Notify(QStringLiteral("Quillmoor"), 0, QString(), m_title, body, actions, hints, -1), this,
        [this, generation](const QDBusPendingReply<uint>& reply) {
            // No server, or it refused: the reminder is lost, like a notification the system drops.
            if (!reply.isValid())
                return;
            if (generation == m_generation)
                m_shownId = reply.value();
            else
                closeNotification(reply.value());
        });
}

void ForgottenTimerNotifier::withdraw()
{
    ++m_generation;
    m_dueAt.reset();
    m_timer.reset();
    m_wakeWatch.reset();
    // A reminder on screen belongs to the timer it was shown for; its stop action must not stop
    // a later one.
    if (m_shownId != 0) {
        closeNotification(m_shownId);
        m_shownId = 0;
    }
}

void ForgottenTimerNotifier::closeNotification(uint id)
{
    if (m_server)
        m_server->CloseNotification(id);
}

void ForgottenTimerNotifier::actionInvoked(uint id, const QString& action)
{
    // The server reports the actions of every application's notifications: only ours count.
    if (id == 0 || id != m_shownId || action != QLatin1String(stopActionIdentifier))
        return;
    QMetaObject::invokeMethod(this, &ForgottenTimerNotifying::stopRequested, Qt::QueuedConnection);
}

void ForgottenTimerNotifier::notificationClosed(uint id, uint)
{
    if (id != 0 && id == m_shownId)
        m_shownId = 0;
}

} // namespace quillmoor
