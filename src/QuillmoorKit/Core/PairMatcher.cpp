#include "Core/PairMatcher.h"

#include "Core/PairOption.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <mutex>
#include <optional>

namespace quillmoor {

namespace {

constexpr double bothKindsBonus = 0.5;
constexpr double boostPerUse = 0.02;
constexpr double boostLimit = 0.2;

// A collator for the current locale, made again only when the locale changes.
const QCollator& currentCollator()
{
    thread_local QLocale locale;
    thread_local QCollator collator(locale);
    const QLocale current;
    if (current != locale) {
        locale = current;
        collator = QCollator(current);
    }
    return collator;
}

} // namespace

PairMatcher::Word::Word(const PairMatcher& matcher, const QString& norm)
    : m_matcher(&matcher)
    , m_norm(norm)
    , m_form(Fuzzy::matchingForm(norm))
    , m_fieldScores(matcher.m_fields.size(), -1.0)
{
    m_query = m_form;
    std::erase(m_query, ' ');
}

double PairMatcher::Word::fieldScore(int field)
{
    double& score = m_fieldScores[std::size_t(field)];
    if (score < 0)
        score = Fuzzy::tokenScore(m_query, m_matcher->field(field));
    return score;
}

double PairMatcher::Word::projectSide(const Project& project)
{
    const double code = !project.code.empty() && project.code == m_form ? 1.0 : 0.0;
    return std::max({code, fieldScore(project.nameField), fieldScore(project.clientField)});
}

double PairMatcher::Word::taskSide(const Pair& pair)
{
    return fieldScore(pair.taskField);
}

double PairMatcher::Word::score(const Pair& pair)
{
    return std::max(projectSide(m_matcher->m_projects[std::size_t(pair.project)]), taskSide(pair));
}

PairMatcher::PairMatcher(const Catalog& catalog)
{
    QHash<QString, int> seen;
    m_projects.reserve(std::size_t(catalog.projects.size()));
    for (const CatalogProject& project : catalog.projects) {
        const int projectIndex = int(m_projects.size());
        Project prepared;
        prepared.id = project.id;
        prepared.name = project.name;
        prepared.clientName = project.clientName;
        prepared.nameField = fieldIndex(project.name, seen);
        prepared.clientField = fieldIndex(project.clientName, seen);
        if (project.code)
            prepared.code = Fuzzy::matchingForm(*project.code);
        m_projects.push_back(std::move(prepared));
        for (const CatalogTask& task : project.tasks)
            m_pairs.push_back({projectIndex, task.id, task.name, fieldIndex(task.name, seen),
                               PairOption::pairKey(project.id, task.id)});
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
    const std::lock_guard lock(mutex);
    // Copies of one catalog share their data, so this is usually a pointer comparison. An equal catalog
    // in other memory is adopted, so that the next comparison is a pointer comparison again.
    if (!lastMatcher || !(lastCatalog == catalog))
        lastMatcher = std::make_shared<const PairMatcher>(catalog);
    lastCatalog = catalog;
    return lastMatcher;
}

bool PairMatcher::canAbsorb(std::span<Word* const> words) const
{
    for (const Pair& pair : m_pairs) {
        const Project& project = m_projects[std::size_t(pair.project)];
        const bool explainsAll = std::all_of(words.begin(), words.end(), [&](Word* word) {
            return word->projectSide(project) >= membership || word->taskSide(pair) >= membership;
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
    QList<Candidate> projectOnly;                        // one per project, in order of first appearance
    std::vector<qsizetype> retained(m_projects.size(), -1); // a project's place in projectOnly
    for (const Pair& pair : m_pairs) {
        const Project& project = m_projects[std::size_t(pair.project)];
        double total = 0;
        bool taskHit = false;
        bool projectHit = false;
        bool dropped = false;
        for (Word* word : words) {
            const double projectSide = word->projectSide(project);
            const double taskSide = word->taskSide(pair);
            const double larger = std::max(projectSide, taskSide);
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
        const qint64 uses = usage.value(pair.usageKey, 0);
        const double boost = std::min(double(uses) * boostPerUse, boostLimit);
        const Candidate candidate{project.id, pair.taskId, project.name, project.clientName, pair.taskName,
                                  total, total + boost, !taskHit};
        if (taskHit) {
            taskMatches.append(candidate);
            continue;
        }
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
    std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score)
            return a.score > b.score;
        const QCollator& collator = currentCollator();
        if (const int byProject = collator.compare(a.projectName, b.projectName); byProject != 0)
            return byProject < 0;
        return collator.compare(a.taskName, b.taskName) < 0;
    });
    return ranked;
}

} // namespace quillmoor
