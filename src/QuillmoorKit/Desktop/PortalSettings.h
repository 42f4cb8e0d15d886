#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OrgFreedesktopPortalSettingsInterface;

namespace quillmoor {

// Settings of the desktop as the freedesktop settings portal publishes them
// (org.freedesktop.portal.Settings on the session bus): each watched setting is read once and then
// followed through the portal's SettingChanged signal. Without a session bus, a portal or the
// setting, a watcher hears "no value" once and nothing more; nothing fails.
class PortalSettings : public QObject {
    Q_OBJECT

public:
    static constexpr const char* serviceName = "org.freedesktop.portal.Desktop";
    static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* interfaceName = "org.freedesktop.portal.Settings";

    // The desktop portal on the session bus.
    explicit PortalSettings(QObject* parent = nullptr);
    // `service` on `bus`; tests put a stand-in under a name of their own.
    PortalSettings(QDBusConnection bus, QString service, QObject* parent = nullptr);
    ~PortalSettings() override;

    using Watcher = std::function<void(const std::optional<QVariant>&)>;

    // Calls `onValue` with the setting's value once the portal has answered (nothing when it has no
    // such setting or there is no portal), then with every new value it reports, while `context` lives.
    void watch(const QString& nameSpace, const QString& key, QObject* context, Watcher onValue);

    // The plain value inside the variants the portal wraps it in (its Read method wraps it twice).
    static QVariant unwrap(QVariant value);

private:
    struct Watch {
        QString nameSpace;
        QString key;
        QPointer<QObject> context;
        Watcher onValue;
    };

    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

    // Null without a session bus.
    std::unique_ptr<OrgFreedesktopPortalSettingsInterface> m_portal;
    std::vector<Watch> m_watches;
};

} // namespace quillmoor
