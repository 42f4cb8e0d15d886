#pragma once

#include "App/IdleTimeSource.h"
#include "Desktop/ProbingIdleTimeSource.h"

#include <QObject>

#include <memory>
#include <vector>

namespace quillmoor {

// The first of several idle-time sources, in the order given, that this desktop offers: each is
// asked at once, and a later one is taken only when every earlier one has refused. Until then, and
// when every one refuses, idle time reads 0 (only sleep counts as time away). The choice is logged;
// the sources not chosen are dropped.
class IdleTimeSourceChain final : public QObject, public IdleTimeSource {
    Q_OBJECT

public:
    explicit IdleTimeSourceChain(std::vector<std::unique_ptr<ProbingIdleTimeSource>> candidates);

    double idleSeconds() override;

    // The source chosen, once one is.
    ProbingIdleTimeSource* chosen() const { return m_chosen; }
    // Whether every source refused.
    bool hasGivenUp() const { return m_gaveUp; }

private:
    void decide();
    // Drops a source later: it may be the one whose signal is being handled.
    static void drop(ProbingIdleTimeSource* source);

    // The sources are children of the chain; the chosen one is no longer among the candidates.
    std::vector<ProbingIdleTimeSource*> m_candidates;
    ProbingIdleTimeSource* m_chosen = nullptr;
    bool m_gaveUp = false;
};

} // namespace quillmoor
