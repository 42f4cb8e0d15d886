#include "Desktop/PortalSettings.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quillmoor {

namespace {

const QString changedSignal = QStringLiteral("SettingChanged");

} // namespace

PortalSettings::PortalSettings(QObject* parent)
    : PortalSettings(QDBusConnection::sessionBus(), QString::fromLatin1(serviceName), parent)
{
}

PortalSettings::PortalSettings(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_service(std::move(service))
{
    // Naming the service makes Qt take the signal only from the name's current owner: another
    // client of the bus cannot switch the look of the views.
    if (m_bus.isConnected()) {
        // The slot's argument types are looked up by name: the variant type must be known by then.
        qRegisterMetaType<QDBusVariant>();
        m_connected = m_bus.connect(m_service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
            changedSignal, this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

PortalSettings::~PortalSettings()
{
    if (m_connected) {
        m_bus.disconnect(m_service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), changedSignal,
            this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

void PortalSettings::watch(const QString& nameSpace, const QString& key, QObject* context, Watcher onValue)
{
    m_watches.push_back({ nameSpace, key, context, onValue });
    if (!m_bus.isConnected()) {
        onValue(std::nullopt);
        return;
    }
    // Read is the method every version of the portal has (ReadOne came later).
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QStringLiteral("Read"));
    call << nameSpace << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    QPointer<QObject> guard(context);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [guard, onValue](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        if (!guard)
            return;
        const QDBusMessage reply = finished->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            onValue(unwrap(reply.arguments().constFirst()));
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
