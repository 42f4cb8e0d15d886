/*
 * Holds the fixed vocabulary of the quick-add parser: its patterns, the page sections with their
 * words, the weekday and month spellings, stop-words, trim and quote characters, and the
 * translatable labels. Each pattern and the sections table live in function-local statics, built
 * on first use and then shared. Labels come from KitBundleToken::text, some with a note for
 * translators. The character tests accept exactly one UTF-16 unit, and parse and its helpers pass
 * them single characters of lower-cased or trimmed text.
 */
#include "Core/QuickAddVocabulary.h"

#include "Core/KitBundleToken.h"
#include "Core/Pattern.h"

#include <algorithm>
#include <utility>

namespace quillmoor::QuickAddVocabulary {

namespace {

bool isOneOf(QStringView character, QStringView set)
{
    // Only a single UTF-16 unit can match, so a character outside the Basic Multilingual Plane or
    // a multi-unit sequence never counts as trim or quote.
    return character.size() == 1 && set.contains(character.front());
}

// placeTarget scans these in order, both for exact and for fuzzy word matches, so an earlier
// section wins a tie; "week" here is reached only after "last week" has been handled.
QList<Section> makeSections()
{
    // One literal call per label: the extraction tool reads each key with its comment.
    return {
        { { QStringLiteral("today"), QStringLiteral("home"), QStringLiteral("dashboard") }, QStringLiteral("/"),
            KitBundleToken::text("Today") },
        { { QStringLiteral("time"), QStringLiteral("timesheet"), QStringLiteral("timesheets"), QStringLiteral("week"),
              QStringLiteral("hours") },
            QStringLiteral("/time"),
            KitBundleToken::text("Time", "The web app's timesheet page (Open Time in Quillmoor).") },
        { { QStringLiteral("projects"), QStringLiteral("project") }, QStringLiteral("/projects"),
            KitBundleToken::text("Projects", "A web app page (Open Projects in Quillmoor).") },
        { { QStringLiteral("clients"), QStringLiteral("client") }, QStringLiteral("/clients"),
            KitBundleToken::text("Clients", "A web app page (Open Clients in Quillmoor).") },
        { { QStringLiteral("invoices"), QStringLiteral("invoice"), QStringLiteral("billing") },
            QStringLiteral("/invoices"),
            KitBundleToken::text("Invoices", "A web app page (Open Invoices in Quillmoor).") },
        { { QStringLiteral("expenses"), QStringLiteral("expense") }, QStringLiteral("/expenses"),
            KitBundleToken::text("Expenses", "A web app page (Open Expenses in Quillmoor).") },
        { { QStringLiteral("reports"), QStringLiteral("report") }, QStringLiteral("/reports"),
            KitBundleToken::text("Reports", "A web app page (Open Reports in Quillmoor).") },
        { { QStringLiteral("schedule"), QStringLiteral("planning") }, QStringLiteral("/schedule"),
            KitBundleToken::text("Schedule", "A web app page (Open Schedule in Quillmoor).") },
        { { QStringLiteral("team"), QStringLiteral("people") }, QStringLiteral("/team"),
            KitBundleToken::text("Team", "A web app page (Open Team in Quillmoor).") },
        { { QStringLiteral("settings"), QStringLiteral("preferences") }, QStringLiteral("/settings"),
            KitBundleToken::text("Settings") },
    };
}

} // namespace

const Pattern& stopPattern()
{
    // Accepts "stop", "pause the timer." or "stop my timer!"; the text must already be lower case.
    static const Pattern pattern(QStringLiteral("^(stop|pause)( (the|my))?( timer)?[.!]?$"));
    return pattern;
}

const Pattern& goPattern()
{
    // "go to" is listed before "go", so ICU tries it first and the place never begins with "to". A
    // leading "the" is dropped: "open the reports" gives "reports".
    static const Pattern pattern(
        QStringLiteral("^(?:go to|goto|go|open|show)\\s+(?:the\\s+)?(.+)$"), Pattern::Option::CaseInsensitive);
    return pattern;
}

const Pattern& clientPattern()
{
    // "add a client Acme" captures "Acme"; parse strips any quotes around it.
    static const Pattern pattern(
        QStringLiteral("^(?:new|add|create)\\s+(?:a\\s+)?client\\s+(.+)$"), Pattern::Option::CaseInsensitive);
    return pattern;
}

const Pattern& startPattern()
{
    // \b keeps "starter" from counting as "start", and \s* adds the following blanks to the match,
    // so parse skips them as well.
    static const Pattern pattern(
        QStringLiteral("^(start|resume|track|begin|timer)\\b\\s*"), Pattern::Option::CaseInsensitive);
    return pattern;
}

const Pattern& oneOrTwoDigits()
{
    // Anchored at both ends, so exactly one or two ASCII digits.
    static const Pattern pattern(QStringLiteral("^[0-9]{1,2}$"));
    return pattern;
}

const QList<Section>& sections()
{
    static const QList<Section> table = makeSections();
    return table;
}

QString yesterdayPlaceLabel()
{
    return KitBundleToken::text(
        "Yesterday in Time", "Yesterday on the web app's timesheet page (Open Yesterday in Time in Quillmoor).");
}

QString lastWeekPlaceLabel()
{
    return KitBundleToken::text(
        "Last week in Time", "Last week on the web app's timesheet page (Open Last week in Time in Quillmoor).");
}

QString inlineYesterday()
{
    return KitBundleToken::text(
        "yesterday", "Inside a sentence (Saved 2 h on Logo, yesterday.); the chip capitalizes it.");
}

QString inlineToday()
{
    return KitBundleToken::text("today", "Inside a sentence (Saved 2 h on Logo, today.); the chip capitalizes it.");
}

QString inlineTomorrow()
{
    return KitBundleToken::text(
        "tomorrow", "Inside a sentence (Saved 2 h on Logo, tomorrow.); the chip capitalizes it.");
}

bool isStopword(QStringView word)
{
    // Matched against token norms, which are already lower case and trimmed.
    static constexpr QStringView stopwords[]
        = { u"on", u"for", u"at", u"in", u"to", u"the", u"a", u"an", u"of", u"with", u"my", u"and", u"from" };
    return std::find(std::begin(stopwords), std::end(stopwords), word) != std::end(stopwords);
}

std::optional<int> weekdayNumber(QStringView word)
{
    // Sunday is 0 through Saturday 6; every short spelling maps to its day's number.
    static constexpr std::pair<QStringView, int> weekdays[] = {
        { u"sunday", 0 },
        { u"sun", 0 },
        { u"monday", 1 },
        { u"mon", 1 },
        { u"tuesday", 2 },
        { u"tue", 2 },
        { u"tues", 2 },
        { u"wednesday", 3 },
        { u"wed", 3 },
        { u"thursday", 4 },
        { u"thu", 4 },
        { u"thur", 4 },
        { u"thurs", 4 },
        { u"friday", 5 },
        { u"fri", 5 },
        { u"saturday", 6 },
        { u"sat", 6 },
    };
    for (const auto& [spelling, number] : weekdays) {
        if (spelling == word)
            return number;
    }
    return std::nullopt;
}

const std::array<QStringView, 12>& monthNames()
{
    // Lower case, for prefix matching against token norms, with January at index 0.
    static constexpr std::array<QStringView, 12> names = {
        u"january",
        u"february",
        u"march",
        u"april",
        u"may",
        u"june",
        u"july",
        u"august",
        u"september",
        u"october",
        u"november",
        u"december",
    };
    return names;
}

bool isLeadingTrim(QStringView character)
{
    // A leading "(" or opening quote is trimmed, but leading punctuation such as "," stays on the
    // token.
    return isOneOf(character, u"(\"\u201C'\u2018");
}

bool isTrailingTrim(QStringView character)
{
    // Adds ")" and the sentence punctuation ",;.!?" to the closing quotes, so "logo," normalizes
    // to "logo".
    return isOneOf(character, u")\"\u201D'\u2019,;.!?");
}

bool isOpenQuote(QStringView character)
{
    // Straight quotes appear in both quote sets, so one of them can open and another close the
    // same text.
    return isOneOf(character, u"\"\u201C'\u2018");
}

bool isCloseQuote(QStringView character)
{
    return isOneOf(character, u"\"\u201D'\u2019");
}

} // namespace quillmoor::QuickAddVocabulary
