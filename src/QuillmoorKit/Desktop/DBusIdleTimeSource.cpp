#include "Desktop/DBusIdleTimeSource.h"

#include "Desktop/DBusReplies.h"
#include "Desktop/Logging.h"

#include <QDBusMessage>
#include <QStringList>

namespace quillmoor {

namespace {

// A stuck service must not hold the next poll's question back for long.
constexpr int callTimeoutMs = 5000;

// The milliseconds in a reply: a uint64 (mutter) or a uint32 (screen saver); anything else is no answer.
std::optional<quint64> milliseconds(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst();
    switch (value.metaType().id()) {
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::UInt:
        return value.toUInt();
    default:
        return std::nullopt;
    }
}

} // namespace

DBusIdleTimeSource::Service DBusIdleTimeSource::Service::mutterIdleMonitor()
{
    return { QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
        QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime") };
}

DBusIdleTimeSource::Service DBusIdleTimeSource::Service::screenSaver()
{
    return { QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime") };
}

DBusIdleTimeSource::DBusIdleTimeSource(QDBusConnection bus, QList<Service> candidates)
    : m_bus(std::move(bus))
    , m_candidates(std::move(candidates))
{
    if (m_candidates.isEmpty() || !m_bus.isConnected()) {
        m_gaveUp = true;
        qCWarning(lcDesktop) << "No session bus for the idle time:" << m_bus.lastError().message();
        return;
    }
    ask(m_candidates.constFirst());
}

ProbingIdleTimeSource::Availability DBusIdleTimeSource::availability() const
{
    if (m_chosen)
        return Availability::offered;
    return m_gaveUp ? Availability::refused : Availability::probing;
}

QString DBusIdleTimeSource::description() const
{
    if (m_chosen)
        return m_chosen->name;
    QStringList names;
    for (const Service& service : m_candidates)
        names.append(service.name);
    return names.join(QStringLiteral(", "));
}

double DBusIdleTimeSource::idleSeconds()
{
    if (m_chosen && !m_asking)
        ask(*m_chosen);
    if (!m_lastMilliseconds)
        return 0;
    return (*m_lastMilliseconds + m_lastAnswer.elapsed()) / 1000.0;
}

void DBusIdleTimeSource::ask(const Service& service)
{
    m_asking = true;
    // One call built from the candidate's description serves every candidate, where generated proxies
    // would need one per service: they differ only in names and in the width of the one number they
    // answer, which milliseconds() reads in either width.
    const QDBusMessage call
        = QDBusMessage::createMethodCall(service.name, service.path, service.interface, service.method);
    DBusReplies::whenAnswered(QDBusPendingReply<>(m_bus.asyncCall(call, callTimeoutMs)), this,
        [this, service](const QDBusPendingReply<>& answer) {
            m_asking = false;
            const QDBusMessage reply = answer.reply();
            if (const std::optional<quint64> value = milliseconds(reply))
                answered(service, *value);
            else if (reply.type() == QDBusMessage::ErrorMessage)
                failed(service, reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
            else
                failed(service, QStringLiteral("an answer of signature ") + reply.signature());
        });
}

void DBusIdleTimeSource::answered(const Service& service, quint64 milliseconds)
{
    const bool first = !m_chosen;
    if (first) {
        m_chosen = service;
    } else if (m_failing) {
        qCDebug(lcDesktop) << "Idle time answers again from" << service.name;
    }
    m_failing = false;
    m_lastMilliseconds = milliseconds;
    m_lastAnswer.start();
    if (first)
        Q_EMIT decided();
}

void DBusIdleTimeSource::failed(const Service& service, const QString& error)
{
    if (m_chosen) {
        // The service went away (the compositor restarted, say): an old answer would keep growing
        // into a false absence, so nothing is known until it answers again.
        m_lastMilliseconds.reset();
        if (!m_failing)
            qCWarning(lcDesktop) << "Idle time from" << service.name << "failed:" << error;
        m_failing = true;
        return;
    }
    qCDebug(lcDesktop) << "No idle time from" << service.name << "-" << error;
    const qsizetype next = m_candidates.indexOf(service) + 1;
    if (next < m_candidates.size()) {
        ask(m_candidates.at(next));
        return;
    }
    m_gaveUp = true;
    Q_EMIT decided();
}

} // namespace quillmoor
