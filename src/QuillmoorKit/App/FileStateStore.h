#pragma once

#include "App/StateStore.h"
#include "Core/Clock.h"

#include <QString>

#include <memory>

namespace quillmoor {

// The state file "state.json" in the "Quillmoor" folder of the user's data location, replaced
// atomically on every save so a reader never sees half a file.
//
// A file that exists but cannot be opened, read or decoded as a saved state, or that is far larger
// than any real one, is moved aside before load() reports nothing (to
// "state.unreadable-<UTC time>.json" next to it): the next save would otherwise overwrite the
// queued changes it may still hold.
//
// The file and its folder are the user's only: they hold names, e-mail and notes. A save reaches
// the disk with the folder's entry before save() returns; temporary files that a kill left behind
// are removed by load(), which runs once at start.
class FileStateStore final : public StateStore {
public:
    // Far above any real state (8,000 entries with a large catalog take about 3 MB); reading a file
    // takes about three times its size in memory.
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;

    // The store at the standard location, its folder created when missing; null when the platform
    // names no data location.
    static std::unique_ptr<FileStateStore> standard(Clock clock = systemClock());

    explicit FileStateStore(QString path, Clock clock = systemClock());

    std::optional<PersistedState> load() override;
    void save(const PersistedState& state) override;
    void clear() override;

    const QString& path() const { return m_path; }

private:
    void moveAside(const char* cause);
    void removeLeftovers() const;

    QString m_path;
    Clock m_clock;
};

} // namespace quillmoor
