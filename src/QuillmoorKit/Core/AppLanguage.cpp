#include "Core/AppLanguage.h"

#include "Core/UnicodeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace quillmoor::AppLanguage {

namespace {

struct State {
    QString code = QStringLiteral("en");
    std::unique_ptr<QTranslator> translator;
    // Qt's own texts in the language: key names in shortcuts ("Strg+Alt+Leertaste"), the
    // standard context menus of text fields.
    std::unique_ptr<QTranslator> qtTranslator;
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

// Replaces `installed` with the table at `path`, or with none when there is no such table.
void install(std::unique_ptr<QTranslator>& installed, const QString& path)
{
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(path) && QCoreApplication::installTranslator(translator.get()))
        installed = std::move(translator);
}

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
    // Qt's tables come with Qt (Debian: qt6-translations-l10n); without them Qt's texts stay English.
    install(current.qtTranslator,
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") + code + QStringLiteral(".qm"));
    // Installed last, ours is asked first.
    install(current.translator, tablePrefix + code + QStringLiteral(".qm"));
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
