/*
 * Shapes names for display and ordering: softTask lowercases a leading capital for use inside a
 * sentence, detail joins client and task with it, and compare orders names by the interface
 * language's collation.
 */
#include "Core/Naming.h"

#include "Core/AppLanguage.h"
#include "Core/UnicodeText.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace quillmoor::Naming {

QString softTask(const QString& name)
{
    if (AppLanguage::code().startsWith(QStringLiteral("de")))
        return name;
    // Takes up to four characters as scalars, so a surrogate pair counts once; "UX audit" fails
    // the lowercase test on its second letter and "iOS" fails the capital test on its first.
    const QList<uint> scalars = name.left(4).toUcs4();
    if (scalars.size() < 2)
        return name;
    if (!UnicodeText::isUppercaseOrTitlecaseLetter(scalars[0]) || !UnicodeText::isLowercaseLetter(scalars[1]))
        return name;
    const qsizetype firstLength = UnicodeText::firstCharacterLength(name);
    return UnicodeText::lower(name.left(firstLength)) + name.mid(firstLength);
}

QString detail(const QString& clientName, const QString& taskName)
{
    if (clientName.isEmpty())
        return taskName;
    return clientName + QStringLiteral(", ") + softTask(taskName);
}

int compare(const QString& a, const QString& b)
{
    // Made again only when the interface language changes. QCollator's defaults are the plain
    // localized comparison: case and accents count, no numeric mode.
    struct Collation {
        QString language;
        QCollator collator;
    };
    // One cached collator per thread, rebuilt only when AppLanguage::code() returns a different
    // language.
    thread_local std::optional<Collation> made;
    if (const QString language = AppLanguage::code(); !made || made->language != language)
        made = Collation { language, QCollator(QLocale(language)) };
    return made->collator.compare(a, b);
}

} // namespace quillmoor::Naming
