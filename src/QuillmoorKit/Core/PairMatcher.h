#pragma once

#include "Core/Candidate.h"
#include "Core/Catalog.h"
#include "Core/Fuzzy.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quillmoor {

// Quick add's matching against the catalog: one pair per task of each project, every distinct project,
// client and task name prepared once for fuzzy scoring, whether a list of typed words can belong to one
// pair, and the ranking of the pairs that match.
//
// Preparing is paid by the first parse after every catalog change, so it keeps to indices into the
// catalog it holds and makes no text per pair.
class PairMatcher {
public:
    // One catalog project, at the same place as in the catalog.
    struct Project {
        int nameField = 0; // index of the prepared name
        int clientField = 0; // index of the prepared client name
        // The code's matching form; empty when the project has no code or the code has no letter or digit
        // that matching keeps, so that such a code never matches a typed word.
        std::string code;
    };

    struct Pair {
        int project = 0; // index into projects() and the catalog's projects
        int task = 0; // index into the project's tasks
        int taskField = 0; // index of the prepared task name
    };

    // One typed word (a token norm) with its scores against the catalog's names, each computed on first need.
    class Word {
    public:
        Word(const PairMatcher& matcher, const QString& norm);

        const QString& norm() const { return m_norm; }
        // The largest of the code score, the project name's and the client name's token scores; it
        // depends on the project alone, so all the pairs of a project share it.
        double projectSide(int project);
        // The task name's token score.
        double taskSide(const Pair& pair);
        // The larger of the two sides: the word belongs to the pair at 0.55 or more.
        double score(const Pair& pair);

    private:
        double fieldScore(int field);

        const PairMatcher* m_matcher;
        QString m_norm;
        std::string m_query; // the matching form without spaces, as token scores read it
        std::string m_form; // the matching form, as codes are compared
        std::vector<double> m_fieldScores; // per prepared name; negative until computed
        std::vector<double> m_projectSides; // per project; negative until computed
    };

    static constexpr double membership = 0.55;

    explicit PairMatcher(const Catalog& catalog);

    // The matcher of `catalog`. The last one built is kept and shared while the catalog stays equal, so
    // that the catalog's names are normalised once rather than on every keystroke.
    static std::shared_ptr<const PairMatcher> of(const Catalog& catalog);

    // The uses of a pair in `usage` (keyed by PairOption::pairKey), 0 when it has none; makes no text.
    static qint64 usesOf(const QHash<QString, qint64>& usage, qint64 projectId, qint64 taskId);

    const std::vector<Project>& projects() const { return m_projects; }
    const std::vector<Pair>& pairs() const { return m_pairs; }
    const Fuzzy::Field& field(int index) const { return m_fields[std::size_t(index)]; }
    const CatalogProject& catalogProject(int project) const { return m_catalog.projects[project]; }
    const CatalogProject& catalogProject(const Pair& pair) const { return m_catalog.projects[pair.project]; }
    const CatalogTask& catalogTask(const Pair& pair) const { return m_catalog.projects[pair.project].tasks[pair.task]; }

    // True when some pair explains every word (any pair will do for no words); false with no pairs.
    bool canAbsorb(std::span<Word* const> words) const;

    // Every pair that all the words belong to, scored and ranked, best first (none for no words).
    QList<Candidate> rank(std::span<Word* const> words, const QHash<QString, qint64>& usage) const;

private:
    int fieldIndex(const QString& name, QHash<QString, int>& seen);

    const Catalog m_catalog; // never changed, so the indices above stay valid
    std::vector<Fuzzy::Field> m_fields; // every distinct name once
    std::vector<Project> m_projects;
    std::vector<Pair> m_pairs;
};

} // namespace quillmoor
