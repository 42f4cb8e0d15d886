#pragma once

#include "App/PersistedState.h"

#include <optional>

namespace quillmoor {

// Why a save did not reach the disk: the system's error number of the step that failed.
struct SaveFailure {
    int error = 0;

    bool operator==(const SaveFailure&) const = default;
};

// Which entries may differ from those of the last save that succeeded: all but the first `front`
// and the last `back` are as they were then.
struct EntryChanges {
    qsizetype front = 0;
    qsizetype back = 0;

    bool operator==(const EntryChanges&) const = default;
};

// Keeps the saved state. What cannot be read loads as nothing; a save says when the state it was
// given is not on disk, so that the user can be told (the store itself only logs it).
class StateStore {
public:
    virtual ~StateStore() = default;
    virtual std::optional<PersistedState> load() = 0;
    // Absent once the state is on disk; a failure leaves what was saved before.
    virtual std::optional<SaveFailure> save(const PersistedState& state) = 0;
    // The same, told which entries may have changed since the last save that succeeded (any, when
    // not told), so that a store which records changes need not compare every entry to find them.
    virtual std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries)
    {
        (void)entries;
        return save(state);
    }
    virtual void clear() = 0;
};

// Saves nothing and always starts empty: for runs without a data folder, and for tests.
class NoStateStore final : public StateStore {
public:
    std::optional<PersistedState> load() override { return std::nullopt; }
    std::optional<SaveFailure> save(const PersistedState&) override { return std::nullopt; }
    void clear() override { }
};

} // namespace quillmoor
