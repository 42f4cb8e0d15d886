/*
 * Gives an entry its one-line detail and its keys: "e42" for server id 42, or a new UUID text.
 */
#include "Core/LocalEntry.h"

#include "Core/Naming.h"
#include "Core/Uuid.h"

namespace quillmoor {

QString LocalEntry::detail() const
{
    return Naming::detail(clientName, taskName);
}

QString LocalEntry::serverKey(qint64 serverId)
{
    return QStringLiteral("e") + QString::number(serverId);
}

QString LocalEntry::newLocalKey()
{
    return newUuidText();
}

} // namespace quillmoor
