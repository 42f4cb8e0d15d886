/*
 * Converts between Qt key combinations, the portal's trigger text and the D-Bus "(sa{sv})"
 * structure. The streaming operators write and read that structure, and registerMetaTypes() makes
 * them known to Qt's D-Bus before any list is sent or read.
 */
#include "Desktop/PortalShortcut.h"

#include <QDBusMetaType>
#include <QKeySequence>

namespace quillmoor {

QString PortalShortcut::trigger(QKeyCombination keys)
{
    QStringList parts;
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers.testFlag(Qt::ControlModifier))
        parts << QStringLiteral("CTRL");
    if (modifiers.testFlag(Qt::AltModifier))
        parts << QStringLiteral("ALT");
    if (modifiers.testFlag(Qt::ShiftModifier))
        parts << QStringLiteral("SHIFT");
    if (modifiers.testFlag(Qt::MetaModifier))
        parts << QStringLiteral("LOGO");
    // The key by its X keysym name, which is what the format takes ("space", "a", "F1").
    const Qt::Key key = keys.key();
    // A letter is lowercased by its offset from Key_A: Key_C gives 'a' + 2, which is "c". Any
    // other key takes Qt's portable name, such as "F1".
    if (key == Qt::Key_Space)
        parts << QStringLiteral("space");
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        parts << QString(QChar(u'a' + (key - Qt::Key_A)));
    else
        parts << QKeySequence(key).toString(QKeySequence::PortableText);
    // Modifiers always come first in a fixed order, so Ctrl+Shift+A gives "CTRL+SHIFT+a".
    return parts.join(u'+');
}

void PortalShortcut::registerMetaTypes()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    // Fields are read in the order operator<< writes them; a change to one must go into the other.
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace quillmoor
