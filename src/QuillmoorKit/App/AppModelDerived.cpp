/*
 * Derives the read-only views the menu-bar interface shows from the model's state: today's stopped
 * entries, recent pairs from earlier days, today's total, the quick add parse context, the
 * accessibility label and the picker's options. Every method here is const and reads
 * `m_state.entries` through the private part's `EntryIndex` and `UsageTable`, keyed on `today()`,
 * which comes from the injected clock and time zone. The recent list and today's list both go
 * through `newestOf`-style ordering by `Item::comesBefore`, then `entriesAt` maps index items back
 * to entries by position. The picker either ranks every pair by use and then by name, or keeps
 * only pairs that match each query word and ranks them by score.
 */
#include "App/AppModel.h"

#include "App/AppModelPrivate.h"
#include "Core/DurationText.h"
#include "Core/Fuzzy.h"
#include "Core/KitBundleToken.h"
#include "Core/LocalDate.h"
#include "Core/PairMatcher.h"
#include "Core/QuickAddParser.h"
#include "Core/TimerMath.h"
#include "Core/UnicodeText.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace quillmoor {

namespace {

// `recentEntries` returns at most this many pairs from earlier days.
constexpr qsizetype recentLimit = 4;
// Both picker branches stop appending once this many options are in the result.
constexpr qsizetype pickerLimit = 8;
// Each query word must score at least this on the project name, the client or the task, or the
// pair is dropped.
constexpr double pickerMembership = 0.55;
// Each counted use adds 0.02 to a matching pair's score, so 3 uses add 0.06.
constexpr double boostPerUse = 0.02;
// The boost stops growing here, which 10 uses reach; 15 uses still add only 0.2.
constexpr double boostLimit = 0.2;

using Item = EntryIndex::Item;

// The first `limit` of `items` in the order of a stable sort by creation time, newest first,
// without sorting the rest.
std::vector<Item> newestOf(std::vector<Item> items, qsizetype limit)
{
    // Callers pass a limit of zero or more: `todayEntries` clamps it before calling.
    const auto comesBefore = [](const Item& a, const Item& b) { return a.comesBefore(b); };
    // With 10 items and a limit of 4, only the first 4 are put in order and the other 6 are
    // dropped; a limit of 0 gives an empty list.
    if (limit < qsizetype(items.size())) {
        std::partial_sort(items.begin(), items.begin() + limit, items.end(), comesBefore);
        items.resize(std::size_t(limit));
    } else {
        std::sort(items.begin(), items.end(), comesBefore);
    }
    return items;
}

// Each item's `position` must index into `entries`; the result keeps the items' order.
QList<LocalEntry> entriesAt(const QList<LocalEntry>& entries, const std::vector<Item>& items)
{
    QList<LocalEntry> result;
    result.reserve(qsizetype(items.size()));
    for (const Item& item : items)
        result.append(entries[item.position]);
    return result;
}

// A name as the picker orders it: Unicode scalars of its canonical composition, so that the order
// is the same whatever the locale and however the text was composed.
std::u32string orderingForm(const QString& name)
{
    // Composition form C makes a precomposed letter and the same letter followed by a combining
    // mark give equal scalars, so they sort together.
    return UnicodeText::scalars(name.normalized(QString::NormalizationForm_C));
}

} // namespace

QString AppModel::today() const
{
    // All the day-based views key on this string, so they change over when the injected clock
    // crosses midnight in the configured time zone.
    return LocalDate::today(m_dependencies.timeZone, m_dependencies.clock());
}

std::optional<LocalEntry> AppModel::running() const
{
    // A negative position means no entry is running.
    const qsizetype at = m_private->entryIndex.runningAt(m_state.entries);
    if (at < 0)
        return std::nullopt;
    return m_state.entries[at];
}

QList<LocalEntry> AppModel::todayEntries(qsizetype limit) const
{
    // `Days` splits the indexed entries into `today` and `earlier` items.
    const EntryIndex::Days& days = m_private->entryIndex.of(m_state.entries, today());
    std::vector<Item> stopped;
    stopped.reserve(days.today.size());
    std::copy_if(
        days.today.cbegin(), days.today.cend(), std::back_inserter(stopped), [](const Item& i) { return !i.running; });
    // A negative limit is clamped to 0, giving an empty list.
    return entriesAt(m_state.entries, newestOf(std::move(stopped), std::max<qsizetype>(limit, 0)));
}

QList<LocalEntry> AppModel::recentEntries() const
{
    const EntryIndex::Days& days = m_private->entryIndex.of(m_state.entries, today());
    // The pairs of today's entries, stopped or running, and of the running entry, whatever its day.
    std::vector<Item> seen = days.today;
    if (const std::optional<LocalEntry> current = running())
        seen.push_back(EntryIndex::itemOf(*current, -1));
    const auto pairOrder = [](const Item& a, const Item& b) {
        return std::tie(a.projectId, a.taskId) < std::tie(b.projectId, b.taskId);
    };
    // `binary_search` below needs `seen` sorted by the same pair ordering it searches with.
    std::sort(seen.begin(), seen.end(), pairOrder);

    // The newest entry of each pair not seen, kept for the `recentLimit` newest pairs as the walk
    // goes: a pair that leaves the choice had `recentLimit` newer ones, and the least of the choice
    // only ever gets newer, so an entry that comes back in is its pair's newest so far.
    std::vector<Item> chosen;
    // One slot more than the limit, since a candidate is inserted before the oldest is popped.
    chosen.reserve(recentLimit + 1);
    const auto comesBefore = [](const Item& a, const Item& b) { return a.comesBefore(b); };
    for (const Item& candidate : days.earlier) {
        if (std::binary_search(seen.cbegin(), seen.cend(), candidate, pairOrder))
            continue;
        const auto same
            = std::find_if(chosen.begin(), chosen.end(), [&](const Item& item) { return item.samePair(candidate); });
        if (same != chosen.end()) {
            // An older entry of a pair already chosen is skipped; a newer one replaces it.
            if (!candidate.comesBefore(*same))
                continue;
            chosen.erase(same);
        } else if (qsizetype(chosen.size()) == recentLimit && !candidate.comesBefore(chosen.back())) {
            continue;
        }
        // `upper_bound` keeps `chosen` newest first, and an item equal to others goes after them.
        chosen.insert(std::upper_bound(chosen.begin(), chosen.end(), candidate, comesBefore), candidate);
        // Example: with 4 pairs chosen, a newer fifth pair goes in at its place and the oldest of
        // the five drops.
        if (qsizetype(chosen.size()) > recentLimit)
            chosen.pop_back();
    }
    return entriesAt(m_state.entries, chosen);
}

// `at` is the instant to measure running time to; a running entry of today adds its time up to
// `at`, stopped entries add their stored seconds.
qint64 AppModel::todayTotal(const QDateTime& at) const
{
    const EntryIndex::Days& days = m_private->entryIndex.of(m_state.entries, today());
    qint64 total = 0;
    for (const Item& item : days.today) {
        const LocalEntry& entry = m_state.entries[item.position];
        total += TimerMath::elapsed(entry.seconds, entry.runningSince, at);
    }
    return total;
}

ParseContext AppModel::parseContext() const
{
    const QString day = today();
    ParseContext context;
    context.today = day;
    context.catalog = m_state.catalog;
    // Usage counts are taken relative to today's date, the same day the parser is given.
    context.usage = m_private->usage.counts(m_state.entries, day);
    // With no account loaded, weeks start on Monday.
    context.weekStart = m_state.account ? m_state.account->weekStartDay : QStringLiteral("Monday");
    return context;
}

QString AppModel::menuBarAccessibilityLabel() const
{
    const std::optional<LocalEntry> current = running();
    // With no timer running, the label is the plain app name.
    if (!current)
        return QStringLiteral("Quillmoor");
    // The elapsed time is measured up to the clock's current reading each time the label is asked
    // for.
    const qint64 elapsed = TimerMath::elapsed(current->seconds, current->runningSince, m_dependencies.clock());
    return KitBundleToken::fill(
        KitBundleToken::text("Quillmoor, timer running on %@, %@",
            "VoiceOver label of the menu-bar item while a timer runs: project, then how long (7 hours 20 minutes)."),
        { current->projectName, DurationText::spoken(elapsed) });
}

QList<PairOption> AppModel::pickerOptions() const
{
    // The two pointers point into `matcher`, which this function's shared pointer keeps alive
    // until it returns.
    struct Option {
        PairOption pair;
        qint64 usage = 0;
        double score = 0;
        const PairMatcher::Project* project = nullptr;
        const PairMatcher::Pair* prepared = nullptr;
    };

    const QHash<QString, qint64>& usage = m_private->usage.counts(m_state.entries, today());
    // The catalog's names prepared once and shared with quick add while the catalog stays the same.
    const std::shared_ptr<const PairMatcher> matcher = PairMatcher::of(m_state.catalog);
    std::vector<Option> options;
    options.reserve(matcher->pairs().size());
    for (const PairMatcher::Pair& pair : matcher->pairs()) {
        const CatalogProject& project = matcher->catalogProject(pair);
        const CatalogTask& task = matcher->catalogTask(pair);
        options.push_back(Option { PairOption { project.id, task.id, project.name, project.clientName, task.name },
            PairMatcher::usesOf(usage, project.id, task.id), 0, &matcher->projects()[std::size_t(pair.project)],
            &pair });
    }

    // An empty query, or one with no words, takes the ordering branch instead of the fuzzy one.
    const QStringList words = Fuzzy::words(m_state.pickerQuery);
    if (words.isEmpty()) {
        struct Ordered {
            std::u32string client, project, task;
        };
        std::vector<Ordered> names;
        names.reserve(options.size());
        for (const Option& option : options)
            names.push_back({ orderingForm(option.pair.clientName), orderingForm(option.pair.projectName),
                orderingForm(option.pair.taskName) });
        // Indices are sorted rather than options, so `names[i]` stays aligned with `options[i]`.
        std::vector<std::size_t> order(options.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Most-used pairs come first; equal use falls back to client, then project, then task.
        // Example: two unused pairs with clients "Acme" and "Beta" put Acme first.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (options[a].usage != options[b].usage)
                return options[a].usage > options[b].usage;
            return std::tie(names[a].client, names[a].project, names[a].task)
                < std::tie(names[b].client, names[b].project, names[b].task);
        });
        QList<PairOption> result;
        for (std::size_t i = 0; i < order.size() && result.size() < pickerLimit; ++i)
            result.append(options[order[i]].pair);
        return result;
    }

    std::vector<std::string> queries;
    queries.reserve(std::size_t(words.size()));
    for (const QString& word : words)
        queries.push_back(Fuzzy::query(word));
    std::vector<Option> kept;
    for (Option& option : options) {
        double total = 0;
        bool matches = true;
        for (const std::string& query : queries) {
            // A word counts by its best score over the three fields, so it may match the client
            // for one pair and the task for another.
            const double best = std::max({ Fuzzy::tokenScore(query, matcher->field(option.project->nameField)),
                Fuzzy::tokenScore(query, matcher->field(option.project->clientField)),
                Fuzzy::tokenScore(query, matcher->field(option.prepared->taskField)) });
            // Every word must clear the threshold; one weak word drops the pair whatever the
            // others score.
            if (best < pickerMembership) {
                matches = false;
                break;
            }
            total += best;
        }
        if (!matches)
            continue;
        // Frequent use lifts a pair, but never past a better text match by more than the limit.
        option.score = total + std::min(double(option.usage) * boostPerUse, boostLimit);
        kept.push_back(std::move(option));
    }
    // The stable sort keeps the catalog's pair order among options with equal scores.
    std::stable_sort(kept.begin(), kept.end(), [](const Option& a, const Option& b) { return a.score > b.score; });
    QList<PairOption> result;
    for (std::size_t i = 0; i < kept.size() && result.size() < pickerLimit; ++i)
        result.append(kept[i].pair);
    return result;
}

} // namespace quillmoor
