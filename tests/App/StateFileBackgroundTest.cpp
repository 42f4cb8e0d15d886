// The whole state file written on a thread of its own while saves go on appending to the journal.
#include "FileSizeLimit.h"

#include "App/FileStateStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace quillmoor;
using Step = FileStateStore::Step;

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

PersistedState initialState(int entries)
{
    PersistedState state;
    state.profile = Profile { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
        std::nullopt };
    state.catalog.projects = { CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 3, QStringLiteral("Acme"),
        { CatalogTask { 100, QStringLiteral("Design"), true } } } };
    for (int i = 0; i < entries; ++i) {
        state.entries.append(LocalEntry { QStringLiteral("e%1").arg(i), i, QStringLiteral("2025-03-03"), 10,
            QStringLiteral("Logo"), 3, QStringLiteral("Acme"), 100, QStringLiteral("Design"),
            QStringLiteral("notes %1").arg(i), 60 * i, std::nullopt, std::nullopt, false, t0, std::nullopt });
        state.queue.append(
            Op { QStringLiteral("op-%1").arg(i), i, OpAction::update({ EntryField::Notes }), 0, t0, t0, false });
    }
    state.savedAt = t0;
    return state;
}

// A save of some 5 KiB of changed notes: a dozen of them bring the journal to its limit.
PersistedState changed(PersistedState state, int step)
{
    state.entries[step % state.entries.size()].notes = QStringLiteral("change %1 ").arg(step).repeated(400);
    state.savedAt = t0.addSecs(step);
    return state;
}

// The files a kill at this moment leaves, copied as they are; what a start then loads from them.
std::optional<PersistedState> loadAfterKill(const QString& folder)
{
    QTemporaryDir copy;
    const QDir from(folder);
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from.filePath(name), copy.filePath(name));
    std::optional<PersistedState> loaded = FileStateStore(copy.filePath(QStringLiteral("state.json"))).load();
    if (!QDir(copy.path()).entryList({ QStringLiteral("state.unreadable-*") }, QDir::Files).isEmpty())
        ADD_FAILURE() << "a file was set aside";
    return loaded;
}

// Holds the writing thread at each step of a whole file until the test lets it go on, so that the
// test can save and look at the files meanwhile. Steps taken on the test's own thread pass at once,
// after `onOwnThread`.
class StepGate {
public:
    explicit StepGate(
        FileStateStore& store, QList<Step> holdAt = { Step::FileWritten, Step::JournalReady, Step::FileInPlace })
        : m_store(store)
        , m_holdAt(std::move(holdAt))
    {
        store.observeSteps([this](Step step) { reached(step); });
    }

    // Lets the writing thread go on to its end, and watches no more.
    ~StepGate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdAt.clear();
            m_holding.reset();
        }
        m_store.finishWriting();
        m_store.observeSteps({});
    }

    // Whether the writing thread has come to `step` and waits there (for up to ten seconds).
    bool waitFor(Step step)
    {
        return until([&] { return m_holding == step; });
    }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holding.reset();
    }

    // Every step taken so far, and whether on the test's thread.
    QList<std::pair<Step, bool>> taken() const
    {
        std::lock_guard lock(m_mutex);
        return m_taken;
    }

    bool timedOut() const
    {
        std::lock_guard lock(m_mutex);
        return m_timedOut;
    }

    std::function<void(Step)> onOwnThread;

private:
    void reached(Step step)
    {
        const bool own = std::this_thread::get_id() == m_owner;
        {
            std::lock_guard lock(m_mutex);
            m_taken.append({ step, own });
        }
        if (own) {
            if (onOwnThread)
                onOwnThread(step);
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            if (!m_holdAt.contains(step))
                return;
            m_holding = step;
        }
        if (!until([&] { return m_holding != step; })) {
            std::lock_guard lock(m_mutex);
            m_timedOut = true;
        }
    }

    // Polled rather than waited on with a condition: ThreadSanitizer cannot follow the timed waits
    // of this standard library, and a test run under it must see only the store's own threads.
    bool until(const std::function<bool()>& holds) const
    {
        for (int i = 0; i < 10'000; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (holds())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    FileStateStore& m_store;
    const std::thread::id m_owner = std::this_thread::get_id();
    QList<Step> m_holdAt;
    mutable std::mutex m_mutex;
    std::optional<Step> m_holding;
    QList<std::pair<Step, bool>> m_taken;
    bool m_timedOut = false;
};

bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(std::chrono::seconds(10));
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class StateFileBackground : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("state.json")); }

    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The journal's lines, without the zeros ahead of them.
    QByteArray journalLines() const
    {
        const QByteArray journal = read(m_store->journalPath());
        return journal.left(journal.lastIndexOf('\n') + 1);
    }

    // Saves changes until one brings the journal to its limit and a file is being written.
    void saveUntilWriting()
    {
        for (int i = 0; i < 100 && !m_store->isWriting(); ++i)
            saveNext();
        ASSERT_TRUE(m_store->isWriting());
        m_atMark = m_state;
    }

    void saveNext()
    {
        m_previous = m_state;
        m_state = changed(m_state, ++m_step);
        ASSERT_EQ(m_store->save(m_state), std::nullopt);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<FileStateStore> m_store = std::make_unique<FileStateStore>(path());
    PersistedState m_state = initialState(300);
    PersistedState m_previous; // before the last save
    PersistedState m_atMark; // of the save that began the file being written
    int m_step = 0;
};

} // namespace

TEST_F(StateFileBackground, TheFileIsWrittenOnAThreadOfItsOwnAndItsJournalBegunWhenItIsDone)
{
    StepGate gate(*m_store, { Step::FileWritten });
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    const auto firstFile = gate.taken();
    saveUntilWriting();
    // Saves go on while the file is written: held at its first step, it is done after them.
    ASSERT_TRUE(gate.waitFor(Step::FileWritten));
    for (int i = 0; i < 3; ++i)
        saveNext();
    gate.release();
    // Taken up by the report the writing thread posts: neither a save nor a wait does it here.
    ASSERT_TRUE(pumpUntil([&] { return !m_store->isWriting(); }));

    EXPECT_FALSE(gate.timedOut());
    // The first file, with nothing to go on from, is written by the save itself.
    for (const auto& [step, own] : firstFile)
        EXPECT_TRUE(own);
    const QList<std::pair<Step, bool>> expected = { { Step::FileWritten, false }, { Step::JournalReady, false },
        { Step::FileInPlace, false }, { Step::LinesCopied, true }, { Step::JournalInPlace, true } };
    EXPECT_EQ(gate.taken().mid(firstFile.size()), expected);
    // The file holds the state as of the mark, the journal begins with its mark and holds what followed.
    EXPECT_EQ(PersistedState::fromJson(read(path())), m_atMark);
    EXPECT_EQ(journalLines().count('\n'), 4);
    EXPECT_EQ(FileStateStore(path()).load(), m_state);
}

TEST_F(StateFileBackground, AKillAtEveryStepOfWritingTheFileLeavesEverySaveThatReturned)
{
    StepGate gate(*m_store);
    gate.onOwnThread = [&](Step step) {
        if (step == Step::LinesCopied || step == Step::JournalInPlace) {
            EXPECT_EQ(loadAfterKill(m_dir.path()), m_state) << int(step);
        }
    };
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    saveUntilWriting();

    // The save that reached the limit appended its line and the mark together: a kill may cut either.
    const QByteArray lines = journalLines();
    const qsizetype markStart = lines.lastIndexOf('\n', lines.size() - 2) + 1;
    const qsizetype lineStart = lines.lastIndexOf('\n', markStart - 2) + 1;
    for (const auto& [keep, loads] :
        { std::pair { markStart + 10, &m_atMark }, std::pair { lineStart + 10, &m_previous } }) {
        QTemporaryDir cut;
        QFile::copy(path(), cut.filePath(QStringLiteral("state.json")));
        QFile journal(cut.filePath(QStringLiteral("state.journal")));
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(lines.left(keep));
        journal.close();
        EXPECT_EQ(FileStateStore(cut.filePath(QStringLiteral("state.json"))).load(), *loads) << keep;
    }

    for (const Step step : { Step::FileWritten, Step::JournalReady, Step::FileInPlace }) {
        ASSERT_TRUE(gate.waitFor(step)) << int(step);
        EXPECT_EQ(loadAfterKill(m_dir.path()), m_state) << int(step);
        // Appends go on while the writing thread is held, and each is whole once its save returns.
        for (int i = 0; i < 2; ++i) {
            saveNext();
            EXPECT_EQ(loadAfterKill(m_dir.path()), m_state) << int(step);
        }
        gate.release();
    }
    ASSERT_TRUE(pumpUntil([&] { return !m_store->isWriting(); }));
    EXPECT_FALSE(gate.timedOut());
    EXPECT_EQ(gate.taken().size(), 10); // the first file's five steps, and this one's
    EXPECT_EQ(FileStateStore(path()).load(), m_state);
}

TEST_F(StateFileBackground, AChangeBeyondTheListsIsAJournalLineAndItsFileIsWrittenInTheBackground)
{
    StepGate gate(*m_store);
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    const qsizetype firstFile = gate.taken().size();
    const QByteArray file = read(path());
    // A catalog far larger than the journal's limit, as a large account's first refresh brings.
    for (int p = 0; p < 300; ++p) {
        CatalogProject project { 1000 + p, QStringLiteral("Project number %1").arg(p), std::nullopt, p,
            QStringLiteral("Client %1").arg(p), {} };
        for (int t = 0; t < 8; ++t)
            project.tasks.append(CatalogTask { p * 100 + t, QStringLiteral("Task %1").arg(t), true });
        m_state.catalog.projects.append(project);
    }
    m_state.profile->timezone = QStringLiteral("Europe/Berlin");
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    // Back from the save, the change is in the journal and nothing was written on this thread.
    EXPECT_EQ(read(path()), file);
    EXPECT_EQ(loadAfterKill(m_dir.path()), m_state);
    ASSERT_TRUE(m_store->isWriting());
    ASSERT_TRUE(gate.waitFor(Step::FileWritten));
    gate.release();
    ASSERT_TRUE(gate.waitFor(Step::JournalReady));
    gate.release();
    ASSERT_TRUE(gate.waitFor(Step::FileInPlace));
    gate.release();
    m_store->finishWriting();
    for (const auto& [step, own] : gate.taken().mid(firstFile, 3))
        EXPECT_FALSE(own);
    EXPECT_EQ(PersistedState::fromJson(read(path())), m_state);
}

TEST_F(StateFileBackground, AFileThatCannotBeWrittenLosesNothingAndIsTriedAgainLater)
{
    m_state = initialState(2000);
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    const QByteArray file = read(path());
    // Files may not grow past 400 KiB: the journal stays below that, the state file does not.
    ASSERT_GT(file.size(), 600 * 1024);
    test::FileSizeLimit limit(400 * 1024);
    ASSERT_TRUE(limit.isSet());
    saveUntilWriting();
    m_store->finishWriting();
    const PersistedState failedAtMark = m_atMark;
    // Saves go on, into the journal that the old file continues past the failed file's mark.
    for (int i = 0; i < 3; ++i)
        saveNext();
    limit.lift();
    EXPECT_EQ(read(path()), file);
    EXPECT_EQ(FileStateStore(path()).load(), m_state);
    EXPECT_TRUE(QDir(m_dir.path()).entryList({ QStringLiteral("*.quillmoor-save-*") }, QDir::Files).isEmpty());

    // Tried again once as many lines follow the mark.
    saveUntilWriting();
    m_store->finishWriting();
    EXPECT_NE(m_atMark, failedAtMark);
    EXPECT_EQ(PersistedState::fromJson(read(path())), m_atMark);
    EXPECT_EQ(FileStateStore(path()).load(), m_state);
}

TEST_F(StateFileBackground, AStoreThatGoesWhileAFileIsWrittenLeavesEverythingInTheFile)
{
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    saveUntilWriting();
    saveNext();
    m_store.reset();
    EXPECT_EQ(PersistedState::fromJson(read(path())), m_state);
    const QByteArray journal = read(m_dir.filePath(QStringLiteral("state.journal")));
    EXPECT_EQ(journal.left(journal.lastIndexOf('\n') + 1).count('\n'), 1);
    EXPECT_EQ(FileStateStore(path()).load(), m_state);
}

TEST_F(StateFileBackground, ClearingWhileAFileIsWrittenLeavesNoFileBehind)
{
    StepGate gate(*m_store, { Step::JournalReady });
    ASSERT_EQ(m_store->save(m_state), std::nullopt);
    saveUntilWriting();
    ASSERT_TRUE(gate.waitFor(Step::JournalReady));
    // Let go only after clear() has begun: clear() must wait for it rather than remove the files
    // before the writing thread puts its own in place.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.release();
    });
    m_store->clear();
    later.join();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_FALSE(FileStateStore(path()).load());
}
