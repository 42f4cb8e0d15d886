#include "ReadyModel.h"

#include "App/FileStateStore.h"

#include <QTemporaryDir>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// The real state file. After every save it is read back the way a start after a kill at that moment
// would read it, together with how many write requests had left by then.
class ReadBackStore final : public StateStore {
public:
    struct Snapshot {
        std::optional<PersistedState> loaded;
        qsizetype writesSent = 0;
    };

    ReadBackStore(QString path, std::function<qsizetype()> writesSent)
        : m_file(path)
        , m_path(std::move(path))
        , m_writesSent(std::move(writesSent))
    {
    }

    std::optional<PersistedState> load() override { return m_file.load(); }
    std::optional<SaveFailure> save(const PersistedState& state) override { return saveChange(state, std::nullopt); }
    std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries) override
    {
        std::optional<SaveFailure> failure = m_file.saveChange(state, entries);
        snapshots.append(Snapshot { FileStateStore(m_path).load(), m_writesSent() });
        return failure;
    }
    void clear() override { m_file.clear(); }

    QList<Snapshot> snapshots;

private:
    FileStateStore m_file;
    QString m_path;
    std::function<qsizetype()> m_writesSent;
};

class SaveDurability : public ReadyModelTest {
protected:
    // Signed in, on the state file, with `entries`; the launch's refresh stays unanswered.
    AppModel& readyOnFile(QList<LocalEntry> entries = {})
    {
        PersistedState state;
        state.catalog = catalog();
        state.entries = std::move(entries);
        FileStateStore(path()).save(state);
        return readyOn(store);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("state.json")); }
    std::optional<PersistedState> onDisk() const { return FileStateStore(path()).load(); }

    QTemporaryDir m_dir;
    std::shared_ptr<ReadBackStore> store = std::make_shared<ReadBackStore>(path(), [this] { return writes().size(); });
};

// What a start finds of the entry with `key`: it is there, and its create is either still queued
// under its temporary id or done (the server's id, nothing queued under the temporary one). Anything
// else sends it twice or leaves a copy with a temporary id beside the server's.
::testing::AssertionResult keepsEntry(
    const std::optional<PersistedState>& state, const QString& key, qint64 tempId, qint64 serverId)
{
    if (!state)
        return ::testing::AssertionFailure() << "the file does not load";
    const auto entry = std::find_if(
        state->entries.cbegin(), state->entries.cend(), [&](const LocalEntry& e) { return e.key == key; });
    if (entry == state->entries.cend())
        return ::testing::AssertionFailure() << "the entry is gone";
    const auto createOf = [&](qint64 id) {
        return std::any_of(state->queue.cbegin(), state->queue.cend(),
            [&](const Op& op) { return op.entryId == id && op.action.is<OpAction::Create>(); });
    };
    if (entry->id == tempId && createOf(tempId) && !createOf(serverId))
        return ::testing::AssertionSuccess();
    if (entry->id == serverId && !createOf(tempId) && !createOf(serverId))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "entry id " << entry->id << " with " << state->queue.size()
                                         << " queued operations";
}

} // namespace

TEST_F(SaveDurability, EveryMomentOfACreateAndItsAnswerLeavesAFileWithTheUsersEntry)
{
    AppModel& model = readyOnFile();
    const qsizetype first = store->snapshots.size();
    model.startTimer(acmeLogo(), QStringLiteral("Sketches"));
    const LocalEntry mine = model.entries().first();
    ASSERT_EQ(mine.id, -1);

    // On disk before the request leaves, which needs no save of its own for the in-flight mark.
    letSyncRun();
    ASSERT_EQ(heldWrites(), 1);
    ASSERT_FALSE(store->snapshots.isEmpty());
    EXPECT_EQ(store->snapshots.last().writesSent, 0);
    const qsizetype beforeAnswer = store->snapshots.size();

    // The answer remaps the queue, takes the server's id and removes the create: one write.
    answerWrite(created(mine, 610));
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty(); }));
    endTurn();
    EXPECT_EQ(store->snapshots.size(), beforeAnswer + 1);

    for (qsizetype i = first; i < store->snapshots.size(); ++i)
        EXPECT_TRUE(keepsEntry(store->snapshots[i].loaded, mine.key, -1, 610)) << "after save " << i;
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(onDisk()->entries.first().id, 610);
    EXPECT_TRUE(onDisk()->queue.isEmpty());
}

TEST_F(SaveDurability, AChangeMadeWhileAnAnswerArrivesIsOnDiskBeforeItsRequest)
{
    const LocalEntry earlier = entry(QStringLiteral("e3"), 3, today, 10, 100, now().addSecs(-7200));
    AppModel& model = readyOnFile({ earlier });
    model.startTimer(acmeLogo(), {});
    letSyncRun();
    ASSERT_EQ(heldWrites(), 1);

    // The answer is handled before the end of the turn in which the user discards the other entry:
    // the engine goes on to send that delete from the answer's own step.
    answerWrite(created(model.entries().first(), 610));
    model.discard(earlier);
    ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));
    const qsizetype deleteIndex = writes().size() - 1;
    ASSERT_EQ(described(writes()[deleteIndex]), u"DELETE /v2/time_entries/3");

    const auto discarded
        = std::find_if(store->snapshots.cbegin(), store->snapshots.cend(), [](const ReadBackStore::Snapshot& s) {
              return s.loaded
                  && std::none_of(s.loaded->entries.cbegin(), s.loaded->entries.cend(),
                      [](const LocalEntry& e) { return e.key == u"e3"; });
          });
    ASSERT_NE(discarded, store->snapshots.cend());
    EXPECT_LE(discarded->writesSent, deleteIndex);
    EXPECT_TRUE(std::any_of(discarded->loaded->queue.cbegin(), discarded->loaded->queue.cend(),
        [](const Op& op) { return op.entryId == 3 && op.action.is<OpAction::Delete>(); }));
}

TEST_F(SaveDurability, ALoggedEntryIsOnDiskWhenItsBannerShowsAndAChangeLeftAtQuittingIsSaved)
{
    AppModel& model = readyOnFile();
    model.setQuickAddText(QStringLiteral("2h acme logo yesterday"));
    ASSERT_TRUE(model.submitQuickAdd());
    ASSERT_TRUE(model.banner());
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(onDisk()->entries, model.entries());

    // The turn's write is still posted when the model goes with the application.
    model.startTimer(acmeLogo(), {});
    const QList<LocalEntry> shown = model.entries();
    m_model.reset();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(onDisk()->entries, shown);
}

TEST_F(SaveDurability, AnAnswerAndTheNextRequestOfTheQueueTakeOneSave)
{
    AppModel& model = readyOnFile();
    model.startTimer(acmeLogo(), {});
    letSyncRun();
    ASSERT_EQ(heldWrites(), 1);
    const LocalEntry mine = model.entries().first();
    model.stopTimer();
    endTurn();

    // The create's answer and the stop that goes out next land in the file together, before the stop.
    const qsizetype beforeAnswer = store->snapshots.size();
    answerWrite(created(mine, 610));
    ASSERT_TRUE(waitUntil([&] { return heldWrites() == 1; }));
    ASSERT_EQ(described(writes().last()), u"PATCH /v2/time_entries/610/stop");
    endTurn();
    ASSERT_EQ(store->snapshots.size(), beforeAnswer + 1);
    const ReadBackStore::Snapshot& saved = store->snapshots.last();
    EXPECT_EQ(saved.writesSent, writes().size() - 1);
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.loaded->entries.first().id, 610);
    ASSERT_EQ(saved.loaded->queue.size(), 1);
    EXPECT_TRUE(saved.loaded->queue.first().isUnanswered());
}
