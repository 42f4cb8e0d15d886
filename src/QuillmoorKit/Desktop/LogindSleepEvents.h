#pragma once

#include "App/SleepEvents.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

class OrgFreedesktopLogin1ManagerInterface;

namespace quillmoor {

// Sleep reports from systemd-logind: its PrepareForSleep signal on the system bus. A watch that
// wants to hear of the sleep before it happens holds a "delay" inhibitor, which logind waits for
// (a few seconds at most) before the machine sleeps; the watch releases it once `willSleep` has run
// and takes a new one after the wake. Without a system bus or without logind, no report ever
// comes and nothing fails.
class LogindSleepEvents final : public SleepEvents {
public:
    static constexpr const char* serviceName = "org.freedesktop.login1";

    // logind on the system bus, connected at the first watch: making one has no side effect.
    LogindSleepEvents();
    // `service` on `bus`; tests put a stand-in under a name of their own.
    LogindSleepEvents(QDBusConnection bus, QString service);

    std::unique_ptr<SleepWatch> watch(std::function<void()> willSleep, std::function<void()> didWake) override;

private:
    std::optional<QDBusConnection> m_bus;
    QString m_service;
    // Made at the first watch and shared by every watch; null without a bus.
    std::shared_ptr<OrgFreedesktopLogin1ManagerInterface> m_manager;
};

} // namespace quillmoor
