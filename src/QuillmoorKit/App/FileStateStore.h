#pragma once

#include "App/StateStore.h"
#include "Core/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillmoor {

// The state file "state.json" in the "Quillmoor" folder of the user's data location, with the
// journal "state.journal" beside it that carries the saves made since the file was written.
//
// A save appends the change from the previous save to the journal as one line and flushes it
// (StateJournal) before it returns, so it costs about the change rather than the whole state: the
// entries its caller names as unchanged are not compared, and the store keeps its own copy of the
// lists, brought forward item by item, so that the caller's stay unshared. The
// lines are written over zeros laid ahead of them, which hold no line break: a reader takes whole
// lines only.
//
// The save whose line brings the journal to its limit also marks a new generation after that line,
// and the whole state as of the mark is written to a new file on a thread of its own while later
// saves go on appending: a kill before the new file has taken the old one's place finds the old
// file and every line, a kill after it finds the new file and the lines after the mark. Once the
// new file is in place, the store, back on its own thread, begins a journal of just those lines.
// The file is written at once, on the caller's thread, when nothing was read or written before,
// after a journal fails, and when the store goes after saving, so that a normal quit leaves
// everything in the file (readable by versions that know no journal).
//
// A file that exists but cannot be opened, read or decoded as a saved state, that is no regular
// file (a symbolic link, a named pipe) or that is far larger than any real one, is moved aside
// before load() reports nothing (to "state.unreadable-<UTC time>.json" next to it, its journal to
// the same name ending ".journal"): the next save would otherwise overwrite the queued changes it
// may still hold. A journal that cannot be read, or with a line that is unreadable, repeated or out
// of order, is moved aside the same way, and the file loads with the lines read before.
//
// The files and their folder are the user's only: they hold names, e-mail and notes. Temporary
// files carry a mark of this store's own ("state.json.quillmoor-save-Ab3dE9"); load(), which runs
// once at start, removes those a kill left behind, and nothing else: one store at a time per folder.
class FileStateStore final : public StateStore {
public:
    // Far above any real state (8,000 entries with a large catalog take about 3 MB); reading a file
    // takes about three times its size in memory. The journal has the same bound.
    static constexpr qint64 maxBytes = 32 * 1024 * 1024;
    // How far the journal's lines may reach before a new file is begun. Replaying them is what a
    // start after a kill adds to the load (about half a millisecond for 64 KiB of lines), so the
    // bound stays fixed rather than growing with the file.
    static constexpr qint64 journalLimitBytes = 64 * 1024;
    // Zeros the journal is extended by ahead of its lines, so that most saves do not grow it.
    static constexpr qint64 journalGrowthBytes = 64 * 1024;

    // The steps of writing a whole file, in order: the first three on the writing thread.
    enum class Step {
        FileWritten, // and flushed, at its temporary name
        JournalReady, // the next journal's mark, flushed at its temporary name
        FileInPlace, // renamed over the file, the folder flushed
        LinesCopied, // the lines saved since the mark, into the next journal
        JournalInPlace, // renamed over the journal, the folder flushed
    };

    // The store at the standard location, its folder created when missing; null when the platform
    // names no data location.
    static std::unique_ptr<FileStateStore> standard(Clock clock = systemClock());

    explicit FileStateStore(QString path, Clock clock = systemClock());
    ~FileStateStore() override;
    FileStateStore(const FileStateStore&) = delete;
    FileStateStore& operator=(const FileStateStore&) = delete;

    std::optional<PersistedState> load() override;
    std::optional<SaveFailure> save(const PersistedState& state) override;
    std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries) override;
    void clear() override;

    const QString& path() const { return m_path; }
    const QString& journalPath() const { return m_journalPath; }

    // Whether a file is being written in the background.
    bool isWriting() const { return m_rewrite != nullptr; }
    // Waits for the file being written in the background, if any, and begins its journal. The app
    // never needs to: the store does it when told the file is done, or at the next save.
    void finishWriting();
    // For tests: called at each step of writing a whole file, on the thread that takes it.
    void observeSteps(std::function<void(Step)> observer) { m_observer = std::move(observer); }

private:
    struct NextJournal;
    struct Rewrite;

    bool append(const QByteArray& lines);
    std::optional<SaveFailure> writeNow(const PersistedState& state);
    void startRewrite(qint64 generation);
    void takeRewrite(bool wait);
    void dropRewrite();
    bool placeJournal(NextJournal& next, QByteArrayView lines);
    bool beginJournal();
    void closeJournal();
    void replayJournal(PersistedState& state);
    void moveAside(const QString& path, const char* what, const char* cause);
    void forget();
    void removeLeftovers() const;

    QString m_path;
    QString m_journalPath;
    Clock m_clock;
    std::function<void(Step)> m_observer;

    // What the file and its journal hold together, once this store has read or written them.
    std::optional<PersistedState> m_saved;
    std::optional<qint64> m_generation; // the file's, when it names one
    bool m_fileIsCurrent = false; // the file alone holds m_saved
    bool m_saveMade = false; // since the load: only then does the store write at its end
    int m_journal = -1; // open for writing while it continues the file and its lines are whole
    qint64 m_journalBytes = 0; // up to the end of its last line
    qint64 m_journalSize = 0; // with the zeros written ahead
    qint64 m_lastMark = 0; // the end of its last mark: the lines after it are in no file begun
    qint64 m_nextLine = 0; // the number of the next line

    std::unique_ptr<Rewrite> m_rewrite; // the file being written in the background
    QObject m_context; // where the writing thread's report arrives: the store's thread
};

} // namespace quillmoor
