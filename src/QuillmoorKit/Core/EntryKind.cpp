/*
 * Converts an entry kind to and from its raw text, where "log" and "start" are the only values
 * read back.
 */
#include "Core/EntryKind.h"

namespace quillmoor {

QString rawValue(EntryKind kind)
{
    return kind == EntryKind::Start ? QStringLiteral("start") : QStringLiteral("log");
}

std::optional<EntryKind> entryKindFromRaw(const QString& raw)
{
    if (raw == u"log")
        return EntryKind::Log;
    if (raw == u"start")
        return EntryKind::Start;
    // Any other text, including differently cased or empty, gives no kind.
    return std::nullopt;
}

} // namespace quillmoor
