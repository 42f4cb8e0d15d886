#pragma once

#include "App/StateStore.h"
#include "Core/Clock.h"

#include <QString>

#include <algorithm>
#include <memory>

namespace quillmoor {

// The state file "state.json" in the "Quillmoor" folder of the user's data location, with the
// journal "state.journal" beside it that carries the saves made since the file was last written.
//
// A save appends the change from the previous save to the journal as one line and flushes it
// (StateJournal), so it costs about the change rather than the whole state. The lines are written
// over zeros laid ahead of them, which hold no line break: a reader takes whole lines only. The file is replaced
// atomically, and a new journal begun, when a change reaches beyond the entries, the queue and
// savedAt, when the journal would outgrow the file, when an append fails, and when the store goes
// after saving, so that a normal quit leaves everything in the file (and readable by versions that
// know no journal). The file names the journal that continues it: lines that a later file already
// holds are never applied again, and a journal that a kill cut short in its last line is read up to
// that line.
//
// A file that exists but cannot be opened, read or decoded as a saved state, or that is far larger
// than any real one, is moved aside before load() reports nothing (to
// "state.unreadable-<UTC time>.json" next to it, its journal to the same name ending ".journal"):
// the next save would otherwise overwrite the queued changes it may still hold. A journal that
// cannot be read is moved aside the same way, and the file loads with the lines read before.
//
// The files and their folder are the user's only: they hold names, e-mail and notes. A save reaches
// the disk, with the folder's entries, before save() returns; temporary files that a kill left
// behind are removed by load(), which runs once at start.
class FileStateStore final : public StateStore {
public:
    // Far above any real state (8,000 entries with a large catalog take about 3 MB); reading a file
    // takes about three times its size in memory. The journal has the same bound.
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;
    // How far the journal's lines may reach before a save writes the file again. Replaying them is
    // what a start after a kill adds to the load (about half a millisecond for 64 KiB of lines), so
    // the bound stays fixed rather than growing with the file: even at 8,000 entries, writing the
    // file once every hundred-odd changes adds less than a tenth to a save.
    static constexpr qint64 journalLimitBytes = 64 * 1024;
    // Zeros the journal is extended by ahead of its lines, so that most saves do not grow it.
    static constexpr qint64 journalGrowthBytes = 64 * 1024;

    // The store at the standard location, its folder created when missing; null when the platform
    // names no data location.
    static std::unique_ptr<FileStateStore> standard(Clock clock = systemClock());

    explicit FileStateStore(QString path, Clock clock = systemClock());
    ~FileStateStore() override;
    FileStateStore(const FileStateStore&) = delete;
    FileStateStore& operator=(const FileStateStore&) = delete;

    std::optional<PersistedState> load() override;
    void save(const PersistedState& state) override;
    void clear() override;

    const QString& path() const { return m_path; }
    const QString& journalPath() const { return m_journalPath; }

private:
    bool append(const QByteArray& line);
    void compact(const PersistedState& state);
    bool writeFile(const QByteArray& bytes);
    void startJournal();
    void closeJournal();
    void replayJournal(PersistedState& state);
    void moveAside(const QString& path, const char* what, const char* cause);
    void removeLeftovers() const;

    QString m_path;
    QString m_journalPath;
    Clock m_clock;

    // What the file and its journal hold together, once this store has read or written them.
    std::optional<PersistedState> m_saved;
    qint64 m_generation = 0; // the journal that continues the file
    int m_journal = -1; // open for writing while it continues the file and its lines are whole
    qint64 m_journalBytes = 0; // up to the end of its last line
    qint64 m_journalSize = 0; // with the zeros written ahead
    bool m_linesWritten = false; // by this store, since the file was last written
};

} // namespace quillmoor
