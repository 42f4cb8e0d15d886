#pragma once

#include "Desktop/ProbingIdleTimeSource.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <optional>

namespace quillmoor {

// Idle time from a service of the desktop on the session bus, for Wayland sessions, where no client
// sees the input of the others. The first of the candidate services that answers is chosen at
// construction and kept; when none answers, idle time reads 0.
//
// The bus is never waited on: each read gives the last answer, aged by the time since it came, and
// asks for the next one. Aged that way, an answer still names the exact instant of the last input
// it knew of, so the monitor's away periods keep their instants and are only noticed one poll later.
class DBusIdleTimeSource final : public ProbingIdleTimeSource {
    Q_OBJECT

public:
    // A method that returns the milliseconds since the last input as an unsigned integer.
    struct Service {
        QString name;
        QString path;
        QString interface;
        QString method;

        bool operator==(const Service&) const = default;

        // GNOME's compositor (mutter, gnome-shell): GetIdletime, a uint64.
        static Service mutterIdleMonitor();
        // KDE Plasma's screen locker and others: GetSessionIdleTime, a uint32 (milliseconds there).
        static Service screenSaver();
    };

    // Probes `candidates` in order on `bus`, starting now.
    DBusIdleTimeSource(QDBusConnection bus, QList<Service> candidates);

    double idleSeconds() override;
    Availability availability() const override;
    QString description() const override;

    // The service chosen, once one has answered.
    const std::optional<Service>& chosen() const { return m_chosen; }
    // Whether every candidate failed, so that no service is asked again.
    bool hasGivenUp() const { return m_gaveUp; }

private:
    void ask(const Service& service);
    void answered(const Service& service, quint64 milliseconds);
    void failed(const Service& service, const QString& error);

    QDBusConnection m_bus;
    QList<Service> m_candidates;
    std::optional<Service> m_chosen;
    bool m_asking = false;
    bool m_gaveUp = false;
    // Whether the chosen service's last call failed; warned once for each outage.
    bool m_failing = false;
    // The last answer and when it arrived (monotonic: the age of an answer is short).
    std::optional<quint64> m_lastMilliseconds;
    QElapsedTimer m_lastAnswer;
};

} // namespace quillmoor
