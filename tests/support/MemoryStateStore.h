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
    void save(const PersistedState& state) override
    {
        m_stored = state;
        m_saves.append(state);
    }
    void clear() override
    {
        m_stored.reset();
        ++m_clears;
    }

    const std::optional<PersistedState>& stored() const { return m_stored; }
    // Every save in order.
    const QList<PersistedState>& saves() const { return m_saves; }
    int clears() const { return m_clears; }

private:
    std::optional<PersistedState> m_stored;
    QList<PersistedState> m_saves;
    int m_clears = 0;
};

} // namespace quillmoor::test
