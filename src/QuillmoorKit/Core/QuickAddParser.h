#pragma once

#include "Core/Candidate.h"
#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Core/ParseContext.h"
#include "Core/QuickAdd.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Reads one sentence typed into the quick-add field ("2h acme logo yesterday") into a command or an
// entry draft. Pure: the same text and context always give the same result; runs on every keystroke.
namespace quillmoor::QuickAddParser {

QuickAdd parse(const QString& text, const ParseContext& context);

// The day as a word inside a sentence: "yesterday", "today", "tomorrow" or a weekday with its day of
// the month; "today" when either text is no day string.
QString inlineDateLabel(const QString& day, const QString& today);

// Entries per project and task pair (keyed by PairOption::pairKey) dated on or after 28 days before
// today; later days count too.
QHash<QString, qint64> usage(const QList<LocalEntry>& entries, const QString& today);

// The project and task pairs that every one of `words` (token norms) belongs to, scored with the boost
// of recent use and ranked best first.
QList<Candidate> rankPairs(const QStringList& words, const Catalog& catalog, const QHash<QString, qint64>& usage);

// Whether one pair of the catalog explains every one of `words`.
bool canAbsorb(const QStringList& words, const Catalog& catalog);

// Whether the best two of a ranked list are too close to choose between.
bool isAmbiguous(const QList<Candidate>& ranked);

} // namespace quillmoor::QuickAddParser
