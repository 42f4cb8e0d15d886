#pragma once

#include "App/StateStore.h"

#include <QList>

#include <gtest/gtest.h>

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
    // The model names the entries it changed: a claim that an entry it changed is unchanged would
    // lose that change from a store that records only changes, so every claim is checked here.
    std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries) override
    {
        if (entries && m_stored && !m_failure) {
            const QList<LocalEntry>& before = m_stored->entries;
            const QList<LocalEntry>& after = state.entries;
            const bool fits = entries->front >= 0 && entries->back >= 0
                && entries->front + entries->back <= std::min(before.size(), after.size());
            bool holds = fits;
            for (qsizetype i = 0; holds && i < entries->front; ++i)
                holds = before[i] == after[i];
            for (qsizetype i = 1; holds && i <= entries->back; ++i)
                holds = before[before.size() - i] == after[after.size() - i];
            if (!holds)
                ADD_FAILURE() << "the save claims the first " << entries->front << " and the last " << entries->back
                              << " entries unchanged, of " << before.size() << " saved and " << after.size() << " now";
        }
        m_entryChanges.append(entries);
        return save(state);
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
    // What each save through saveChange named as changed, in order.
    const QList<std::optional<EntryChanges>>& entryChanges() const { return m_entryChanges; }

private:
    std::optional<PersistedState> m_stored;
    QList<PersistedState> m_saves;
    int m_clears = 0;
    QList<std::optional<EntryChanges>> m_entryChanges;
    std::optional<SaveFailure> m_failure;
};

} // namespace quillmoor::test
