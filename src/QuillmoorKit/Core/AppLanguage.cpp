#include "Core/AppLanguage.h"

#include "Core/UnicodeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <memory>

namespace quillmoor::AppLanguage {

namespace {

struct State {
    QString code = QStringLiteral("en");
    std::unique_ptr<QTranslator> translator;
};

State& state()
{
    static State instance;
    return instance;
}

QString languagePart(const QString& tag)
{
    QString normalized = tag.toLower();
    normalized.replace(u'_', u'-');
    return normalized.section(u'-', 0, 0);
}

const QString tablePrefix = QStringLiteral(":/i18n/quillmoor_");

} // namespace

QString code()
{
    return state().code;
}

QStringList shippedLanguages()
{
    QStringList languages { QStringLiteral("en") };
    const QStringList tables
        = QDir(QStringLiteral(":/i18n")).entryList({ QStringLiteral("quillmoor_*.qm") }, QDir::Files, QDir::Name);
    for (const QString& table : tables) {
        const QString language = table.mid(QStringLiteral("quillmoor_").size()).chopped(QStringLiteral(".qm").size());
        if (!languages.contains(language))
            languages.append(language);
    }
    return languages;
}

void choose(const QStringList& preferredLanguages)
{
    const QStringList shipped = shippedLanguages();
    QString chosen = QStringLiteral("en");
    for (const QString& preferred : preferredLanguages) {
        const QString language = languagePart(preferred);
        if (shipped.contains(language)) {
            chosen = language;
            break;
        }
    }
    setCode(chosen);
}

void setCode(const QString& code)
{
    State& current = state();
    if (current.translator) {
        QCoreApplication::removeTranslator(current.translator.get());
        current.translator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(tablePrefix + code + QStringLiteral(".qm"))
        && QCoreApplication::installTranslator(translator.get()))
        current.translator = std::move(translator);
    current.code = code;
}

QString capitalizingFirstLetter(const QString& text)
{
    if (text.isEmpty())
        return text;
    const qsizetype firstLength = UnicodeText::firstCharacterLength(text);
    return UnicodeText::upper(text.left(firstLength), code()) + text.mid(firstLength);
}

} // namespace quillmoor::AppLanguage
