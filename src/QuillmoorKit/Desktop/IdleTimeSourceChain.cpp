/*
 * Forwards idle-time reads to the first candidate, in order, that offers, and each candidate's
 * decided signal reruns decide. A refused front candidate is dropped and the next one examined. A
 * probing front candidate holds the choice back even when a later one already offers.
 */
#include "Desktop/IdleTimeSourceChain.h"

#include "Desktop/Logging.h"

#include <utility>

namespace quillmoor {

IdleTimeSourceChain::IdleTimeSourceChain(std::vector<std::unique_ptr<ProbingIdleTimeSource>> candidates)
{
    for (std::unique_ptr<ProbingIdleTimeSource>& candidate : candidates) {
        connect(candidate.get(), &ProbingIdleTimeSource::decided, this, &IdleTimeSourceChain::decide);
        candidate->setParent(this);
        m_candidates.push_back(candidate.release());
    }
    // A source that decided while it was being built emits no signal afterwards, so the chain
    // checks at once; an empty list gives up here.
    decide();
}

double IdleTimeSourceChain::idleSeconds()
{
    return m_chosen ? m_chosen->idleSeconds() : 0;
}

void IdleTimeSourceChain::decide()
{
    while (!m_candidates.empty()) {
        ProbingIdleTimeSource* first = m_candidates.front();
        switch (first->availability()) {
        case ProbingIdleTimeSource::Availability::probing:
            return;
        case ProbingIdleTimeSource::Availability::refused:
            qCDebug(lcDesktop).noquote() << "No idle time from" << first->description();
            m_candidates.erase(m_candidates.begin());
            drop(first);
            continue;
        case ProbingIdleTimeSource::Availability::offered:
            m_chosen = first;
            m_candidates.erase(m_candidates.begin());
            // Exchanging first empties the list before any source is dropped.
            for (ProbingIdleTimeSource* later : std::exchange(m_candidates, {}))
                drop(later);
            qCInfo(lcDesktop).noquote() << "Idle time comes from" << m_chosen->description();
            return;
        }
    }
    if (!m_chosen && !m_gaveUp) {
        m_gaveUp = true;
        qCWarning(lcDesktop) << "No source of this desktop gives the idle time; only sleep counts as time away";
    }
}

void IdleTimeSourceChain::drop(ProbingIdleTimeSource* source)
{
    source->disconnect();
    source->deleteLater();
}

} // namespace quillmoor
