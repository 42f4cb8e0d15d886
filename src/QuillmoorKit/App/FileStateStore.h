#pragma once

#include "App/StateStore.h"
#include "Core/Clock.h"

#include <QString>

#include <memory>

namespace quillmoor {

// The state file "state.json" in the "Quillmoor" folder of the user's data location, replaced
// atomically on every save so a reader never sees half a file.
//
// A file that exists but cannot be opened, read or decoded as a saved state is moved aside before
// load() reports nothing (to "state.unreadable-<UTC time>.json" next to it): the next save would
// otherwise overwrite the queued changes it may still hold.
class FileStateStore final : public StateStore {
public:
    // The store at the standard location, its folder created when missing; null when the platform
    // names no data location.
    static std::unique_ptr<FileStateStore> standard(Clock clock = systemClock());

    explicit FileStateStore(QString path, Clock clock = systemClock());

    std::optional<PersistedState> load() override;
    void save(const PersistedState& state) override;
    void clear() override;

    const QString& path() const { return m_path; }

private:
    void moveAside();

    QString m_path;
    Clock m_clock;
};

} // namespace quillmoor
