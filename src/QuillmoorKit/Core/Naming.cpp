#include "Core/Naming.h"

#include "Core/AppLanguage.h"
#include "Core/UnicodeText.h"

namespace quillmoor::Naming {

QString softTask(const QString& name)
{
    if (AppLanguage::code().startsWith(QStringLiteral("de")))
        return name;
    const QList<uint> scalars = name.left(4).toUcs4();
    if (scalars.size() < 2)
        return name;
    if (!UnicodeText::isUppercaseOrTitlecaseLetter(scalars[0]) || !UnicodeText::isLowercaseLetter(scalars[1]))
        return name;
    const qsizetype firstLength = UnicodeText::firstGraphemeLength(name);
    return UnicodeText::lower(name.left(firstLength)) + name.mid(firstLength);
}

QString detail(const QString& clientName, const QString& taskName)
{
    if (clientName.isEmpty())
        return taskName;
    return clientName + QStringLiteral(", ") + softTask(taskName);
}

} // namespace quillmoor::Naming
