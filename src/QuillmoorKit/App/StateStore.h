#pragma once

#include "App/PersistedState.h"

#include <optional>

namespace quillmoor {

// Keeps the saved state. No operation reports a failure: what cannot be read loads as nothing,
// and failed writes are dropped.
class StateStore {
public:
    virtual ~StateStore() = default;
    virtual std::optional<PersistedState> load() = 0;
    virtual void save(const PersistedState& state) = 0;
    virtual void clear() = 0;
};

// Saves nothing and always starts empty: for runs without a data folder, and for tests.
class NoStateStore final : public StateStore {
public:
    std::optional<PersistedState> load() override { return std::nullopt; }
    void save(const PersistedState&) override { }
    void clear() override { }
};

} // namespace quillmoor
