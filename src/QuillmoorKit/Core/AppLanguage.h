#pragma once

#include <QString>
#include <QStringList>

namespace quillmoor::AppLanguage {

// The interface language: the first of the user's preferred languages that we ship a table for,
// "en" when none matches. Language-dependent rules (task-name softening, month names,
// capitalisation) read it at every use.
QString code();

// Upper-cases the first user-perceived character with the rules of `code()`'s language
// (Turkish and Azerbaijani 'i' becomes 'İ'); the rest of the text is unchanged.
QString capitalizingFirstLetter(const QString& text);

// The languages we ship string tables for, "en" first.
QStringList shippedLanguages();

// Picks the interface language from `preferredLanguages` (BCP 47 names such as "de-CH", in the
// user's order) and installs its string table. Called at start with the system's UI languages,
// and by tests.
void choose(const QStringList& preferredLanguages);

// Makes `code` the interface language and installs its string table when we ship one
// (without one, texts come out in English while the language rules follow `code`), and Qt's own
// table of the language when Qt has one, which names the keys of shortcuts ("Strg+Alt+Leertaste").
void setCode(const QString& code);

} // namespace quillmoor::AppLanguage
