#include "ReadyModel.h"

#include "App/FileStateStore.h"

#include <QTemporaryDir>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// The real state file, noting what each save names as changed among the entries.
class NotingStore final : public StateStore {
public:
    explicit NotingStore(const QString& path)
        : m_file(path)
    {
    }

    std::optional<PersistedState> load() override { return m_file.load(); }
    std::optional<SaveFailure> save(const PersistedState& state) override { return saveChange(state, std::nullopt); }
    std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries) override
    {
        // Entries that may have changed, by the saver's account: all of them when it names none.
        changed.append(entries ? state.entries.size() - entries->front - entries->back : state.entries.size());
        return m_file.saveChange(state, entries);
    }
    void clear() override { m_file.clear(); }

    QList<qsizetype> changed;

private:
    FileStateStore m_file;
};

// A large account: an operation and its save cost about the entries the operation touches. The
// model changes its list in place and names the entries that may differ, so that the store neither
// compares nor writes the thousands that do not; the store keeps its own copy of the list, so that
// the model's next change in place copies nothing. Counted, not timed: the save of one operation is
// told of at most three entries, and the model's list is its own after every turn.
class LargeAccountSave : public ReadyModelTest {
protected:
    static constexpr int entryCount = 8000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        PersistedState state;
        state.catalog = catalog();
        for (int i = 0; i < entryCount; ++i) {
            LocalEntry entry;
            entry.key = LocalEntry::serverKey(i + 1);
            entry.id = i + 1;
            entry.spentDate = i < 3 ? today : yesterday;
            entry.projectId = 10;
            entry.projectName = QStringLiteral("Logo");
            entry.clientId = 1;
            entry.clientName = QStringLiteral("Acme");
            entry.taskId = 100;
            entry.taskName = QStringLiteral("Design review");
            entry.notes = QStringLiteral("entry %1").arg(i);
            entry.seconds = 600;
            entry.createdAt = QDateTime(QDate(2025, 11, 18), QTime(9, 0), Qt::UTC).addSecs(-i);
            state.entries.append(entry);
        }
        const QString path = m_dir.filePath(QStringLiteral("state.json"));
        FileStateStore(path).save(state);
        m_store = std::make_shared<NotingStore>(path);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<NotingStore> m_store;
};

TEST_F(LargeAccountSave, EachOperationSavesTheEntriesItChangedAndCopiesNoList)
{
    AppModel& model = readyOn(m_store);
    ASSERT_EQ(model.entries().size(), entryCount);
    // The first change parts the model's list from the one it was loaded with.
    model.startTimer(acmeLogo(), QStringLiteral("first"));
    // A slow build (the sanitizers) may take longer than one short pump to send a write of 8,000
    // entries' account: each answer waits for its request to be on its way, each check for its save.
    ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));

    const struct {
        const char* name;
        std::function<void()> operation;
    } operations[] = {
        { "the create answered", [&] { answerWrite(created(model.entries().first(), 90001)); } },
        { "a stop", [&] { model.stopTimer(); } },
        { "the stop answered",
            [&] {
                EXPECT_TRUE(waitUntil([&] { return heldWrites() == 1; })) << "the stop never went out";
                HTTPResponse stopped = created(model.entries().first(), 90001);
                stopped.status = 200;
                answerWrite(stopped);
            } },
        { "a start", [&] { model.startTimer(acmeLogo(), QStringLiteral("second")); } },
        // Stops the new timer at the front and runs today's entry two places on.
        { "a restart", [&] { model.restart(LocalEntry(model.entries()[2])); } },
        { "a discard", [&] { model.discard(LocalEntry(model.entries()[4])); } },
    };
    for (const auto& o : operations) {
        m_store->changed.clear();
        o.operation();
        ASSERT_TRUE(waitUntil([&] { return !m_store->changed.isEmpty(); })) << o.name << ": nothing saved";
        letSyncRun();
        for (const qsizetype changed : std::as_const(m_store->changed))
            EXPECT_LE(changed, 3) << o.name;
        EXPECT_TRUE(model.entries().isDetached()) << o.name << ": the list is shared, its next change copies it";
    }
    // What was saved as changes is what the model holds, as a start after a kill would read it.
    const std::optional<PersistedState> onDisk = FileStateStore(m_dir.filePath(QStringLiteral("state.json"))).load();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->entries, model.entries());
}

} // namespace
