#pragma once

#include <QDBusArgument>
#include <QKeyCombination>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace quillmoor {

// One shortcut as the XDG GlobalShortcuts portal passes it (D-Bus "(sa{sv})"): the app's id for it
// and its properties ("description", "preferred_trigger" on the way in, "trigger_description" back).
struct PortalShortcut {
    QString id;
    QVariantMap properties;

    bool operator==(const PortalShortcut&) const = default;

    // `keys` in the portal's trigger notation (the XDG shortcuts format): "CTRL+ALT+space".
    static QString trigger(QKeyCombination keys);
    // Makes the "a(sa{sv})" list known to Qt's D-Bus; safe to call more than once.
    static void registerMetaTypes();
};

using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

} // namespace quillmoor

Q_DECLARE_METATYPE(quillmoor::PortalShortcut)
