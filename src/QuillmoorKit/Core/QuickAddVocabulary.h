#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace quillmoor {
class Pattern;
}

// The fixed words and expressions the quick-add reader knows: commands, web-app sections, stop-words,
// weekday and month words, and the characters trimmed from tokens and quotes.
namespace quillmoor::QuickAddVocabulary {

// Whole sentence, lower-cased: stop the running timer.
const Pattern& stopPattern();
// The sentence as typed, any letter case: group 1 is the place to open.
const Pattern& goPattern();
// The sentence as typed, any letter case: group 1 is the new client's name.
const Pattern& clientPattern();
// The sentence as typed, any letter case: a start word and the blanks after it.
const Pattern& startPattern();
// One or two ASCII digits: a day of the month.
const Pattern& oneOrTwoDigits();

// A web-app page a "go to" sentence can name.
struct Section {
    QStringList words;
    QString path;
    QString label; // localized
};

// In the order that decides ties. The labels are looked up in the language current at first use, and kept.
const QList<Section>& sections();

// The "go to yesterday" and "go to last week" places, localized.
QString yesterdayPlaceLabel();
QString lastWeekPlaceLabel();

// Day words inside a sentence ("Saved 2 h on Logo, yesterday."), localized.
QString inlineYesterday();
QString inlineToday();
QString inlineTomorrow();

// Words skipped between the other parts of a sentence.
bool isStopword(QStringView word);

// The weekday a weekday word names, 0 for Sunday; none for any other word.
std::optional<int> weekdayNumber(QStringView word);

// The English month names in lower case, January first.
const std::array<QStringView, 12>& monthNames();

// The trim and quote sets; each test takes one user-perceived character.
bool isLeadingTrim(QStringView character);
bool isTrailingTrim(QStringView character);
bool isOpenQuote(QStringView character);
bool isCloseQuote(QStringView character);

} // namespace quillmoor::QuickAddVocabulary
