#include "Desktop/PortalSettings.h"

#include "Desktop/DBusReplies.h"

#include "OrgFreedesktopPortalSettingsInterface.h"

namespace quillmoor {

PortalSettings::PortalSettings(QObject* parent)
    : PortalSettings(QDBusConnection::sessionBus(), QString::fromLatin1(serviceName), parent)
{
}

PortalSettings::PortalSettings(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent)
{
    if (!bus.isConnected())
        return;
    m_portal = std::make_unique<OrgFreedesktopPortalSettingsInterface>(service, QString::fromLatin1(objectPath), bus);
    // The proxy takes the signal only from the current owner of the service's name: another client
    // of the bus cannot switch the look of the views. Its arguments are matched to their types by
    // name when it is connected, so the variant type must be known by then.
    qRegisterMetaType<QDBusVariant>();
    connect(
        m_portal.get(), &OrgFreedesktopPortalSettingsInterface::SettingChanged, this, &PortalSettings::settingChanged);
}

PortalSettings::~PortalSettings() = default;

void PortalSettings::watch(const QString& nameSpace, const QString& key, QObject* context, Watcher onValue)
{
    m_watches.push_back({ nameSpace, key, context, onValue });
    if (!m_portal) {
        onValue(std::nullopt);
        return;
    }
    QPointer<QObject> guard(context);
    DBusReplies::whenAnswered(
        m_portal->Read(nameSpace, key), this, [guard, onValue](const QDBusPendingReply<QDBusVariant>& reply) {
            if (!guard)
                return;
            if (reply.isValid())
                onValue(unwrap(reply.value().variant()));
            else
                onValue(std::nullopt);
        });
}

QVariant PortalSettings::unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

void PortalSettings::settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    std::erase_if(m_watches, [](const Watch& watch) { return !watch.context; });
    const QVariant plain = unwrap(value.variant());
    // A watcher may add another watch; iterate over what was there when the report came.
    const std::vector<Watch> watches = m_watches;
    for (const Watch& watch : watches) {
        if (watch.context && watch.nameSpace == nameSpace && watch.key == key)
            watch.onValue(plain);
    }
}

} // namespace quillmoor
