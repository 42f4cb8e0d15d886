/*
 * Builds, for one catalog, a flat list of project–task pairs and a list in which each distinct
 * project, client and task name appears once, then scores typed words against them. Each Word
 * caches its scores per name and per project on first need, so canAbsorb and rank can walk every
 * pair while each name is scored at most once per word. rank keeps the pairs that every word
 * reaches membership for, adds a bonus when both sides were hit and a capped boost from past uses,
 * keeps one project-only candidate per project, and sorts. of() keeps the last matcher under a
 * mutex so that equal catalogs share it.
 */
#include "Core/PairMatcher.h"

#include "Core/Naming.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace quillmoor {

namespace {

// A pair hit by both a project word and a task word gains 0.5. Each past use adds 0.02 to the
// ranking score, up to 0.2, so ten uses already reach the limit.
constexpr double bothKindsBonus = 0.5;
constexpr double boostPerUse = 0.02;
constexpr double boostLimit = 0.2;

} // namespace

PairMatcher::Word::Word(const PairMatcher& matcher, const QString& norm)
    : m_matcher(&matcher)
    , m_norm(norm)
    , m_form(Fuzzy::matchingForm(norm))
    , m_fieldScores(matcher.m_fields.size(), -1.0)
    , m_projectSides(matcher.m_projects.size(), -1.0)
{
    // The token score reads the form without spaces, while a code is compared against the form as
    // it stands.
    m_query = m_form;
    std::erase(m_query, ' ');
}

double PairMatcher::Word::fieldScore(int field)
{
    // A negative entry means "not yet computed", and the reference writes the result back into the
    // cache.
    double& score = m_fieldScores[std::size_t(field)];
    if (score < 0)
        score = Fuzzy::tokenScore(m_query, m_matcher->field(field));
    return score;
}

double PairMatcher::Word::projectSide(int project)
{
    double& side = m_projectSides[std::size_t(project)];
    if (side < 0) {
        const Project& prepared = m_matcher->m_projects[std::size_t(project)];
        // A code counts only when it equals the whole form, and then scores 1.0. An empty code
        // never counts, not even against an empty form.
        const double code = !prepared.code.empty() && prepared.code == m_form ? 1.0 : 0.0;
        side = std::max({ code, fieldScore(prepared.nameField), fieldScore(prepared.clientField) });
    }
    return side;
}

double PairMatcher::Word::taskSide(const Pair& pair)
{
    return fieldScore(pair.taskField);
}

double PairMatcher::Word::score(const Pair& pair)
{
    return std::max(projectSide(pair.project), taskSide(pair));
}

PairMatcher::PairMatcher(const Catalog& catalog)
    : m_catalog(catalog)
{
    qsizetype pairCount = 0;
    for (const CatalogProject& project : m_catalog.projects)
        pairCount += project.tasks.size();
    // Maps each name to its field index so that a shared name is prepared once. For example, two
    // projects of one client share one clientField.
    QHash<QString, int> seen;
    seen.reserve(2 * m_catalog.projects.size() + 64);
    m_projects.reserve(std::size_t(m_catalog.projects.size()));
    m_pairs.reserve(std::size_t(pairCount));
    for (const CatalogProject& project : m_catalog.projects) {
        // Every catalog project is pushed, so this index equals the project's place in the
        // catalog, and Pair.project can index both.
        const int projectIndex = int(m_projects.size());
        Project prepared;
        prepared.nameField = fieldIndex(project.name, seen);
        prepared.clientField = fieldIndex(project.clientName, seen);
        if (project.code)
            prepared.code = Fuzzy::matchingForm(*project.code);
        m_projects.push_back(std::move(prepared));
        for (qsizetype task = 0; task < project.tasks.size(); ++task)
            m_pairs.push_back({ projectIndex, int(task), fieldIndex(project.tasks[task].name, seen) });
    }
}

int PairMatcher::fieldIndex(const QString& name, QHash<QString, int>& seen)
{
    const auto found = seen.constFind(name);
    if (found != seen.constEnd())
        return *found;
    const int index = int(m_fields.size());
    m_fields.emplace_back(name);
    seen.insert(name, index);
    return index;
}

std::shared_ptr<const PairMatcher> PairMatcher::of(const Catalog& catalog)
{
    static std::mutex mutex;
    static Catalog lastCatalog;
    static std::shared_ptr<const PairMatcher> lastMatcher;
    // The check and the replacement happen under one lock. A caller's shared_ptr keeps its matcher
    // alive after a later catalog replaces lastMatcher.
    const std::lock_guard lock(mutex);
    // Copies of one catalog share their data, so this is usually a pointer comparison. An equal catalog
    // in other memory is adopted, so that the next comparison is a pointer comparison again.
    if (!lastMatcher || !(lastCatalog == catalog))
        lastMatcher = std::make_shared<const PairMatcher>(catalog);
    lastCatalog = catalog;
    return lastMatcher;
}

qint64 PairMatcher::usesOf(const QHash<QString, qint64>& usage, qint64 projectId, qint64 taskId)
{
    if (usage.isEmpty())
        return 0;
    // The key's text in a buffer of our own, read in place: two 64-bit numbers with signs and a colon.
    char16_t key[42];
    qsizetype length = 0;
    const auto append = [&](qint64 number) {
        // The magnitude is taken in unsigned arithmetic, so the lowest qint64 is handled without
        // signed overflow.
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        if (number < 0)
            key[length++] = u'-';
        char16_t digits[20];
        int count = 0;
        // Digits are produced least significant first and then copied out in reverse. For example,
        // -205 writes '-' and then collects 5, 0, 2, which come out as "205".
        do {
            digits[count++] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0)
            key[length++] = digits[--count];
    };
    append(projectId);
    key[length++] = u':';
    append(taskId);
    // fromRawData wraps the stack buffer without copying it, and that string lives only for this
    // lookup. For example, project 7 and task -3 look up "7:-3".
    return usage.value(QString::fromRawData(reinterpret_cast<const QChar*>(key), length), 0);
}

bool PairMatcher::canAbsorb(std::span<Word* const> words) const
{
    // Returns at the first pair that explains every word. Both sides are read through each word's
    // caches.
    for (const Pair& pair : m_pairs) {
        const bool explainsAll = std::all_of(words.begin(), words.end(), [&](Word* word) {
            return word->projectSide(pair.project) >= membership || word->taskSide(pair) >= membership;
        });
        if (explainsAll)
            return true;
    }
    return false;
}

QList<Candidate> PairMatcher::rank(std::span<Word* const> words, const QHash<QString, qint64>& usage) const
{
    if (words.empty())
        return {};

    QList<Candidate> taskMatches;
    QList<Candidate> projectOnly; // one per project, in order of first appearance
    std::vector<qsizetype> retained(m_projects.size(), -1); // a project's place in projectOnly
    for (const Pair& pair : m_pairs) {
        double total = 0;
        bool taskHit = false;
        bool projectHit = false;
        bool dropped = false;
        for (Word* word : words) {
            const double projectSide = word->projectSide(pair.project);
            const double taskSide = word->taskSide(pair);
            const double larger = std::max(projectSide, taskSide);
            // One word below membership on both sides drops the pair at once. Otherwise its larger
            // side is added to the total, and a tie counts as a project hit: sides of 0.6 and 0.6
            // set projectHit.
            if (larger < membership) {
                dropped = true;
                break;
            }
            total += larger;
            if (taskSide > projectSide)
                taskHit = true;
            else
                projectHit = true;
        }
        if (dropped)
            continue;
        if (taskHit && projectHit)
            total += bothKindsBonus;
        const CatalogProject& project = catalogProject(pair);
        const CatalogTask& task = catalogTask(pair);
        const qint64 uses = usesOf(usage, project.id, task.id);
        // For example, 15 uses give 0.3, which is capped at 0.2.
        const double boost = std::min(double(uses) * boostPerUse, boostLimit);
        const Candidate candidate { project.id, task.id, project.name, project.clientName, task.name, total,
            total + boost, !taskHit };
        if (taskHit) {
            taskMatches.append(candidate);
            continue;
        }
        // In a project-only pair every word took its project side, so all of that project's pairs
        // share one text score. A later task replaces the retained one only when its boost is
        // strictly larger, so the most used task is kept.
        qsizetype& place = retained[std::size_t(pair.project)];
        if (place < 0) {
            place = projectOnly.size();
            projectOnly.append(candidate);
        } else if (boost > projectOnly[place].score - projectOnly[place].textScore) {
            // The retained boost is read back from the stored scores as computed.
            projectOnly[place] = candidate;
        }
    }

    QList<Candidate> ranked = std::move(taskMatches);
    ranked.append(projectOnly);
    // Equal scores are ordered by project name and then task name. Full ties keep their order,
    // with task matches ahead of project-only ones.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (const int byProject = Naming::compare(a.projectName, b.projectName); byProject != 0)
            return byProject < 0;
        return Naming::compare(a.taskName, b.taskName) < 0;
    });
    return ranked;
}

} // namespace quillmoor
