/*
 * Turns one quick-add sentence into a command or an entry draft. parse tries, in this order: an
 * empty sentence, a stop sentence, a "go to" sentence, a new client, and finally an entry. For a
 * "go to" sentence, placeTarget resolves the place to a fixed day or week, a section page, or the
 * best fuzzy project match. For an entry, a start prefix is skipped and the rest is tokenized. A
 * main pass then takes durations, days, stop-words and name words while one catalog pair can
 * explain all the name words, and a trailing pass peels a day or a duration off the end. What
 * remains becomes the notes. A per-parse Words cache keeps one scored PairMatcher::Word per
 * distinct norm, and rankPairs and canAbsorb reuse the same matcher for callers that already hold
 * word lists.
 */
#include "Core/QuickAddParser.h"

#include "Core/AppLanguage.h"
#include "Core/DurationText.h"
#include "Core/Fuzzy.h"
#include "Core/LocalDate.h"
#include "Core/PairMatcher.h"
#include "Core/PairOption.h"
#include "Core/Pattern.h"
#include "Core/QuickAddVocabulary.h"
#include "Core/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillmoor::QuickAddParser {

namespace {

namespace Vocabulary = QuickAddVocabulary;

using UnicodeText::characterBoundaries;
using UnicodeText::characterCount;
using UnicodeText::firstCharacterLength;
using UnicodeText::lastCharacterLength;
using UnicodeText::trimmedWhiteSpace;

// Two top candidates are too close to call when their text scores differ by less than 0.05 and
// their scores by less than 0.1.
constexpr double ambiguousTextMargin = 0.05;
constexpr double ambiguousScoreMargin = 0.1;
// A fuzzy score of 0.8 against any section word picks that page; a project needs an average word
// score of 0.7.
constexpr double sectionThreshold = 0.8;
constexpr double projectPlaceThreshold = 0.7;

// One run of non-blank characters of the trimmed sentence.
struct Token {
    QString raw; // as typed
    QString norm; // lower-cased, trim characters removed at both ends
    // One past the last unit; begin and end let parse cut the notes straight out of the sentence
    // with its original spacing.
    qsizetype begin = 0; // the raw text's place in the trimmed sentence, in UTF-16 units
    qsizetype end = 0;
};

struct Duration {
    qint64 seconds = 0;
    // Lets the main pass step past the duration, and lets the trailing pass check that the
    // duration fills its whole window.
    std::size_t length = 0; // tokens read
    QString text; // their raw texts joined by single spaces
};

struct Day {
    QString date;
    std::size_t length = 0; // tokens read
};

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

QString lowerCased(const QString& text)
{
    // ASCII text takes the cheaper QString lower-casing; any other text goes through
    // UnicodeText::lower.
    return isAscii(text) ? text.toLower() : UnicodeText::lower(text);
}

// Lower case, then the leading and trailing trim characters removed one character at a time; no accent folding.
QString normToken(const QString& raw)
{
    QString norm = lowerCased(raw);
    // "(logo)," lower-cases to "(logo),", loses "(" here, then "," and ")" in the next loop,
    // giving "logo".
    while (!norm.isEmpty()) {
        const qsizetype length = firstCharacterLength(norm);
        if (!Vocabulary::isLeadingTrim(QStringView(norm).left(length)))
            break;
        norm.remove(0, length);
    }
    while (!norm.isEmpty()) {
        const qsizetype length = lastCharacterLength(norm);
        if (!Vocabulary::isTrailingTrim(QStringView(norm).right(length)))
            break;
        norm.chop(length);
    }
    return norm;
}

// Blanks trimmed, then at most one opening quote and one closing quote removed; they need not pair up.
QString stripQuotes(QStringView text)
{
    // "  “Acme Ltd'  " loses its blanks, then the opening “ and the closing ', giving "Acme Ltd";
    // the two quotes need not match.
    QStringView inner = trimmedWhiteSpace(text);
    if (!inner.isEmpty()) {
        const qsizetype length = firstCharacterLength(inner);
        if (Vocabulary::isOpenQuote(inner.left(length)))
            inner = inner.mid(length);
    }
    if (!inner.isEmpty()) {
        const qsizetype length = lastCharacterLength(inner);
        if (Vocabulary::isCloseQuote(inner.right(length)))
            inner.chop(length);
    }
    return trimmedWhiteSpace(inner).toString();
}

// Each maximal run of non-blank characters from `from` (a character boundary) on is one token.
std::vector<Token> tokenize(const QString& t, const std::vector<qsizetype>& boundaries, qsizetype from)
{
    std::vector<Token> tokens;
    // −1 means no run is open.
    qsizetype runBegin = -1;
    const auto closeRun = [&](qsizetype end) {
        if (runBegin < 0)
            return;
        Token token;
        token.raw = t.mid(runBegin, end - runBegin);
        token.norm = normToken(token.raw);
        token.begin = runBegin;
        token.end = end;
        tokens.push_back(std::move(token));
        runBegin = -1;
    };
    // Each pair of adjacent boundaries delimits one character; characters before `from` (the start
    // prefix) are skipped.
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        const qsizetype begin = boundaries[k];
        if (begin < from)
            continue;
        // Any blank closes the open run, and blanks with no run open do nothing, so several blanks
        // in a row never make an empty token.
        if (UnicodeText::isWhiteSpaceCharacter(QStringView(t).mid(begin, boundaries[k + 1] - begin)))
            closeRun(begin);
        else if (runBegin < 0)
            runBegin = begin;
    }
    // A run that reaches the end of the sentence is closed at its full length.
    closeRun(t.size());
    return tokens;
}

// `field` selects either the raw or the normalized text of each token.
QString joined(std::span<const Token> tokens, QString Token::*field)
{
    QStringList texts;
    for (const Token& token : tokens)
        texts.append(token.*field);
    return texts.join(u' ');
}

// A duration in the tokens from i on, the longest window of at most four tokens first.
std::optional<Duration> durationAt(std::span<const Token> tokens, std::size_t i, bool allowBare)
{
    if (i >= tokens.size())
        return std::nullopt;
    // Nothing that starts with a word is a duration.
    const QString& first = tokens[i].norm;
    if (!std::any_of(first.begin(), first.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // The widest window DurationText accepts wins, so a longer spelling is preferred over one of
    // its own prefixes.
    for (std::size_t n = std::min<std::size_t>(4, tokens.size() - i); n >= 1; --n) {
        const std::span<const Token> window = tokens.subspan(i, n);
        // A lone number is a duration only first in the sentence, or with a unit after it.
        if (n == 1 && !allowBare && DurationText::bareNumber().matches(trimmedWhiteSpace(first).toString()))
            continue;
        const DurationText::Check check = DurationText::check(joined(window, &Token::norm));
        // A duration that comes to zero seconds is rejected, and the next narrower window is
        // tried.
        if (check.kind == DurationText::Check::Kind::Ok && check.seconds >= 1)
            return Duration { check.seconds, n, joined(window, &Token::raw) };
    }
    return std::nullopt;
}

// The month whose English name starts with a token of three or more characters, January first; −1 for none.
int monthIndex(const QString& token)
{
    // Fewer than three characters never name a month, so "ma" is nothing; "mar" gives 2, because
    // March comes before May in the table.
    if (characterCount(token) < 3)
        return -1;
    const auto& names = Vocabulary::monthNames();
    for (std::size_t month = 0; month < names.size(); ++month) {
        if (names[month].startsWith(token))
            return int(month);
    }
    return -1;
}

int weekdayOf(const QString& day)
{
    const std::optional<LocalDate::Parts> parts = LocalDate::parts(day);
    // Returns 0 when the text is not a day string.
    return parts ? LocalDate::weekday(LocalDate::dayNumber(parts->year, parts->month, parts->day)) : 0;
}

// A day named by the tokens from i on: a day word, a weekday, a day string, or a day of the month with a month.
std::optional<Day> dateAt(std::span<const Token> tokens, std::size_t i, const QString& today)
{
    // Past the last token this gives an empty string, which matches no day word.
    const auto norm = [&](std::size_t k) { return i + k < tokens.size() ? tokens[i + k].norm : QString(); };
    const QString t0 = norm(0);
    const QString t1 = norm(1);
    if (t0 == u"today")
        return Day { today, 1 };
    if (t0 == u"yesterday")
        return Day { LocalDate::addDays(today, -1), 1 };
    if (t0 == u"tomorrow")
        return Day { LocalDate::addDays(today, 1), 1 };
    if (t0 == u"day" && t1 == u"before" && norm(2) == u"yesterday")
        return Day { LocalDate::addDays(today, -2), 3 };
    if (t0 == u"last") {
        if (const std::optional<int> k = Vocabulary::weekdayNumber(t1)) {
            // Counts back to the named weekday and turns 0 into a full week, so "last" never means
            // today. If today's number is 3 and Monday's is 1, back = (3−1+7)%7 = 2, which is two
            // days ago.
            const int back = (weekdayOf(today) - *k + 7) % 7;
            return Day { LocalDate::addDays(today, -(back == 0 ? 7 : back)), 2 };
        }
    }
    // A weekday word means its most recent occurrence, today included, never a day ahead.
    if (const std::optional<int> k = Vocabulary::weekdayNumber(t0))
        return Day { LocalDate::addDays(today, -((weekdayOf(today) - *k + 7) % 7)), 1 };
    // A token that already is a valid day string is taken as it stands.
    if (LocalDate::isValid(t0))
        return Day { t0, 1 };

    // Always the current year, so "dec 31" typed in January means the coming December.
    const std::vector<qsizetype> todayBoundaries = characterBoundaries(today);
    // The year is the first four characters of today; the min keeps a shorter `today` from
    // indexing past its last boundary.
    const QString year = today.left(todayBoundaries[std::min<std::size_t>(4, todayBoundaries.size() - 1)]);
    const auto dayOfMonth = [&](int month, const QString& digits) -> std::optional<Day> {
        // A built day that does not exist, such as the 31st of a thirty-day month, fails isValid
        // and yields no day.
        const QString day = year + u'-' + DurationText::pad(month + 1) + u'-' + DurationText::pad(digits.toInt());
        if (LocalDate::isValid(day))
            return Day { day, 2 };
        return std::nullopt;
    };
    // Accepts "5 mar" and "mar 5". When the first token is digits but the second names no month,
    // the month-first order is not tried.
    if (Vocabulary::oneOrTwoDigits().matches(t0)) {
        if (const int month = monthIndex(t1); month >= 0)
            return dayOfMonth(month, t0);
    } else if (const int month = monthIndex(t0); month >= 0 && Vocabulary::oneOrTwoDigits().matches(t1)) {
        return dayOfMonth(month, t1);
    }
    return std::nullopt;
}

// The web-app page or project a "go to" sentence names.
std::optional<QuickAdd::Navigate> placeTarget(const QString& place, const ParseContext& context)
{
    // The fixed phrases and section words are compared against this normalized form of the place.
    const QString n = Fuzzy::normalize(place);
    if (n == u"yesterday")
        return QuickAdd::Navigate { QStringLiteral("/time/day/") + LocalDate::addDays(context.today, -1),
            Vocabulary::yesterdayPlaceLabel() };
    if (n == u"last week") {
        // The account's week start fixes this week's first day; seven days earlier is last week's
        // first day.
        const QString weekStart = LocalDate::startOfWeek(context.today, context.weekStart);
        return QuickAdd::Navigate { QStringLiteral("/time/week/") + LocalDate::addDays(weekStart, -7),
            Vocabulary::lastWeekPlaceLabel() };
    }
    const QList<Vocabulary::Section>& sections = Vocabulary::sections();
    // Exact section words are checked in table order before any fuzzy scoring, so a fuzzy hit
    // never overrides an exact one.
    for (const Vocabulary::Section& section : sections) {
        if (section.words.contains(n))
            return QuickAdd::Navigate { section.path, section.label };
    }
    // The first section with any word at or above the threshold wins, not the best-scoring
    // section.
    for (const Vocabulary::Section& section : sections) {
        for (const QString& word : section.words) {
            if (Fuzzy::tokenScore(n, word) >= sectionThreshold)
                return QuickAdd::Navigate { section.path, section.label };
        }
    }

    // The words of the place (one empty word when it has none), each scored against the project and its client.
    std::vector<std::string> words;
    for (const QString& word : n.split(u' '))
        words.push_back(word.toStdString());
    const std::shared_ptr<const PairMatcher> matcher = PairMatcher::of(context.catalog);
    std::optional<int> best;
    double bestScore = 0;
    // Each project scores the average, over the place's words, of the better of its name and
    // client scores. For two words scoring 0.9 and 0.6 that is 0.75, which passes; the strict >
    // keeps the earliest project on a tie.
    for (int index = 0; index < int(matcher->projects().size()); ++index) {
        const PairMatcher::Project& project = matcher->projects()[std::size_t(index)];
        double sum = 0;
        for (const std::string& word : words)
            sum += std::max(Fuzzy::tokenScore(word, matcher->field(project.nameField)),
                Fuzzy::tokenScore(word, matcher->field(project.clientField)));
        const double score = sum / double(words.size());
        if (score >= projectPlaceThreshold && (!best || score > bestScore)) {
            best = index;
            bestScore = score;
        }
    }
    if (best) {
        const CatalogProject& project = matcher->catalogProject(*best);
        // The page path uses the project's id, and the label is its name.
        return QuickAdd::Navigate { QStringLiteral("/projects/") + QString::number(project.id), project.name };
    }
    return std::nullopt;
}

// The typed words of one parse, each scored against the catalog at most once.
class Words {
public:
    explicit Words(const PairMatcher& matcher)
        : m_matcher(matcher)
    {
    }

    // The same norm always returns the same Word, so a repeated word is scored once. Pointers stay
    // valid as the vector grows, because each Word lives in its own heap object.
    PairMatcher::Word* operator()(const QString& norm)
    {
        for (const auto& word : m_words) {
            if (word->norm() == norm)
                return word.get();
        }
        m_words.push_back(std::make_unique<PairMatcher::Word>(m_matcher, norm));
        return m_words.back().get();
    }

    std::vector<PairMatcher::Word*> operator()(const QStringList& norms)
    {
        std::vector<PairMatcher::Word*> list;
        for (const QString& norm : norms)
            list.push_back((*this)(norm));
        return list;
    }

private:
    // The matcher must outlive this object; each Words in this file is a local next to the shared
    // pointer that keeps the matcher alive.
    const PairMatcher& m_matcher;
    std::vector<std::unique_ptr<PairMatcher::Word>> m_words;
};

} // namespace

QuickAdd parse(const QString& text, const ParseContext& context)
{
    const QString t = trimmedWhiteSpace(text).toString();
    if (t.isEmpty())
        return QuickAdd::empty();

    const QString lower = lowerCased(t);
    // stopPattern has no case-insensitive option, so it is matched on the lower-cased text; "stop
    // it" is accepted by this literal test alone.
    if (lower == u"stop it" || Vocabulary::stopPattern().matches(lower))
        return QuickAdd::stop();

    // "go to" sentences are tried before new-client ones, and both before any entry reading.
    if (const auto go = Vocabulary::goPattern().groups(t)) {
        const QString place = go->value(1).value_or(QString());
        if (std::optional<QuickAdd::Navigate> target = placeTarget(place, context))
            return { std::move(*target) };
        // A place that resolves to nothing is still returned as a command, carrying the trimmed
        // text the user typed.
        return QuickAdd::unknownPlace(trimmedWhiteSpace(place).toString());
    }

    if (const auto client = Vocabulary::clientPattern().groups(t))
        return QuickAdd::newClient(stripQuotes(client->value(1).value_or(QString())));

    const std::vector<qsizetype> boundaries = characterBoundaries(t);
    bool startPrefix = false;
    qsizetype from = 0;
    if (const auto start = Vocabulary::startPattern().groups(t)) {
        // Reading begins as many characters in as the match holds.
        startPrefix = true;
        // The match is anchored at the start of t, so group 0 is a prefix. Its length in
        // characters is mapped through the boundaries to a UTF-16 offset: for "start logo" the
        // match "start " is 6 characters, so from = boundaries[6].
        const qsizetype skipped = characterCount(start->value(0).value_or(QString()));
        from = boundaries[std::min<std::size_t>(std::size_t(skipped), boundaries.size() - 1)];
    }
    const EntryKind kind = startPrefix ? EntryKind::Start : EntryKind::Log;
    const std::vector<Token> tokens = tokenize(t, boundaries, from);
    // Held for the whole parse, because Words and every Word keep references into this matcher.
    const std::shared_ptr<const PairMatcher> matcher = PairMatcher::of(context.catalog);
    Words words(*matcher);

    std::optional<Duration> duration;
    std::optional<QString> day;
    std::vector<const Token*> nameTokens;
    std::vector<PairMatcher::Word*> nameWords;

    // Main pass: durations, days and stop-words anywhere among the name words, which grow while one pair
    // can explain them all.
    std::size_t p = 0;
    while (p < tokens.size()) {
        // Only a Log sentence reads a duration, and only the first one; a Start sentence never
        // gets one.
        if (kind == EntryKind::Log && !duration) {
            // A bare number is accepted only at the first token.
            if ((duration = durationAt(tokens, p, p == 0))) {
                p += duration->length;
                continue;
            }
        }
        if (!day) {
            if (const std::optional<Day> found = dateAt(tokens, p, context.today)) {
                day = found->date;
                p += found->length;
                continue;
            }
        }
        const Token& token = tokens[p];
        // Stop-words are skipped without ending the name, so "acme for logo" keeps both name
        // words.
        if (Vocabulary::isStopword(token.norm)) {
            ++p;
            continue;
        }
        // A token made only of trim characters, such as "!!", ends the name, and the notes start
        // from it.
        if (token.norm.isEmpty())
            break;
        nameWords.push_back(words(token.norm));
        // The first word that no single pair can explain together with the earlier ones ends the
        // name; it and what follows are left for the trailing pass and the notes.
        if (!matcher->canAbsorb(nameWords)) {
            nameWords.pop_back();
            break;
        }
        nameTokens.push_back(&token);
        ++p;
    }

    // Trailing pass: a day or a duration typed after the notes, read only when it ends the sentence.
    std::span<const Token> rest = std::span<const Token>(tokens).subspan(p);
    // Repeats so that a day and a duration at the end are both removed in either order. In "fixed
    // header 2h yesterday", "yesterday" goes first, then "2h".
    while (!rest.empty()) {
        bool removedDay = false;
        if (!day) {
            for (std::size_t w = std::min<std::size_t>(3, rest.size()); w >= 1; --w) {
                const std::optional<Day> found = dateAt(rest.last(w), 0, context.today);
                // The day must use every token of the suffix window, so a day word followed by
                // other words at the end is left in the notes.
                if (found && found->length == w) {
                    rest = rest.first(rest.size() - w);
                    day = found->date;
                    removedDay = true;
                    break;
                }
            }
        }
        bool removedDuration = false;
        if (kind == EntryKind::Log && !duration) {
            for (std::size_t w = std::min<std::size_t>(4, rest.size()); w >= 1; --w) {
                // allowBare is false, so a lone trailing number is never read as a duration.
                std::optional<Duration> found = durationAt(rest.last(w), 0, false);
                if (found && found->length == w) {
                    rest = rest.first(rest.size() - w);
                    duration = std::move(found);
                    removedDuration = true;
                    break;
                }
            }
        }
        if (!removedDay && !removedDuration)
            break;
    }

    EntryDraft draft;
    if (!rest.empty())
        draft.notes = stripQuotes(QStringView(t).mid(rest.front().begin, rest.back().end - rest.front().begin));

    const QList<Candidate> candidates = matcher->rank(nameWords, context.usage);
    const bool ambiguous = isAmbiguous(candidates);

    draft.date = day.value_or(context.today);
    // Records whether the day was typed or only defaulted to today.
    draft.dateTyped = day.has_value();
    draft.dateLabel = AppLanguage::capitalizingFirstLetter(inlineDateLabel(draft.date, context.today));
    // A start prefix always starts a timer, and a duration always logs. Without either, a matched
    // pair on today starts a timer; every other case logs.
    if (startPrefix) {
        draft.kind = EntryKind::Start;
    } else if (duration) {
        draft.kind = EntryKind::Log;
        draft.seconds = duration->seconds;
    } else if (!candidates.isEmpty() && draft.date == context.today) {
        // A sentence naming only a project, for today, starts a timer.
        draft.kind = EntryKind::Start;
    } else {
        draft.kind = EntryKind::Log;
    }
    if (duration)
        draft.durationText = duration->text;
    // When the top two are too close, up to three candidates are offered and no match is chosen.
    if (ambiguous)
        draft.candidates = candidates.first(std::min<qsizetype>(3, candidates.size()));
    else if (!candidates.isEmpty())
        draft.match = candidates.front();
    QStringList names;
    for (const Token* token : nameTokens)
        names.append(token->raw);
    // Only the absorbed tokens, in their raw form, so skipped stop-words drop out: "acme the logo"
    // gives "acme logo".
    draft.nameText = names.join(u' ');
    return QuickAdd::entry(std::move(draft));
}

QString inlineDateLabel(const QString& day, const QString& today)
{
    const std::optional<LocalDate::Parts> dayParts = LocalDate::parts(day);
    const std::optional<LocalDate::Parts> todayParts = LocalDate::parts(today);
    // Either text failing to parse falls back to the word for today.
    if (!dayParts || !todayParts)
        return Vocabulary::inlineToday();
    // Differences are taken between day numbers, so "yesterday" and "tomorrow" also hold across
    // month and year ends.
    const qint64 difference = LocalDate::dayNumber(dayParts->year, dayParts->month, dayParts->day)
        - LocalDate::dayNumber(todayParts->year, todayParts->month, todayParts->day);
    switch (difference) {
    case -1:
        return Vocabulary::inlineYesterday();
    case 0:
        return Vocabulary::inlineToday();
    case 1:
        return Vocabulary::inlineTomorrow();
    default:
        return LocalDate::inlineDayLabel(day);
    }
}

QHash<QString, qint64> usage(const QList<LocalEntry>& entries, const QString& today)
{
    const QString cutoff = LocalDate::addDays(today, -28);
    // Counted by ids first, so that a key text is made once per pair rather than once per entry.
    QHash<std::pair<qint64, qint64>, qint64> byIds;
    for (const LocalEntry& entry : entries) {
        // Entries dated on the cutoff day and any later day are counted.
        if (entry.spentDate >= cutoff)
            ++byIds[{ entry.projectId, entry.taskId }];
    }
    QHash<QString, qint64> counts;
    counts.reserve(byIds.size());
    for (auto pair = byIds.cbegin(); pair != byIds.cend(); ++pair)
        counts.insert(PairOption::pairKey(pair.key().first, pair.key().second), pair.value());
    return counts;
}

QList<Candidate> rankPairs(const QStringList& words, const Catalog& catalog, const QHash<QString, qint64>& usage)
{
    const std::shared_ptr<const PairMatcher> matcher = PairMatcher::of(catalog);
    Words scored(*matcher);
    // A fresh Words cache, so duplicate words in the list share one scored Word.
    return matcher->rank(scored(words), usage);
}

bool canAbsorb(const QStringList& words, const Catalog& catalog)
{
    const std::shared_ptr<const PairMatcher> matcher = PairMatcher::of(catalog);
    Words scored(*matcher);
    return matcher->canAbsorb(scored(words));
}

bool isAmbiguous(const QList<Candidate>& ranked)
{
    // Fewer than two candidates are never ambiguous. Text scores 0.90 and 0.87 (0.03 apart) with
    // scores 1.20 and 1.15 (0.05 apart) are ambiguous.
    return ranked.size() >= 2 && std::abs(ranked[0].textScore - ranked[1].textScore) < ambiguousTextMargin
        && ranked[0].score - ranked[1].score < ambiguousScoreMargin;
}

} // namespace quillmoor::QuickAddParser
