#pragma once

#include "App/StateStore.h"

#include <QList>

namespace quillmoor::test {

// A state store in memory that keeps every saved state, for model tests.
class MemoryStateStore final : public StateStore {
public:
    explicit MemoryStateStore(std::optional<PersistedState> stored = std::nullopt)
        : m_stored(std::move(stored))
    {
    }

    std::optional<PersistedState> load() override { return m_stored; }
    std::optional<SaveFailure> save(const PersistedState& state) override
    {
        if (m_failure)
            return m_failure;
        m_stored = state;
        m_saves.append(state);
        return std::nullopt;
    }
    void clear() override
    {
        m_stored.reset();
        ++m_clears;
    }

    // Every save from now on fails with `failure` and keeps nothing; none fails again after nullopt.
    void failSaves(std::optional<SaveFailure> failure) { m_failure = failure; }

    const std::optional<PersistedState>& stored() const { return m_stored; }
    // Every save in order.
    const QList<PersistedState>& saves() const { return m_saves; }
    int clears() const { return m_clears; }

private:
    std::optional<PersistedState> m_stored;
    QList<PersistedState> m_saves;
    int m_clears = 0;
    std::optional<SaveFailure> m_failure;
};

} // namespace quillmoor::test
