#include "App/FileStateStore.h"
#include "App/PersistedState.h"
#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace quillmoor;

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

PersistedState fullState()
{
    PersistedState state;
    state.profile = Profile { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
        QStringLiteral("Europe/Berlin") };
    state.account = AccountInfo { QStringLiteral("Acme Inc."), QStringLiteral("Sunday"), true };
    state.catalog.projects = {
        CatalogProject { 10, QStringLiteral("Logo"), QStringLiteral("LG"), 3, QStringLiteral("Acme"),
            { CatalogTask { 100, QStringLiteral("Design"), true },
                CatalogTask { 101, QStringLiteral("Review"), false } } },
        CatalogProject { 11, QStringLiteral("Intern"), std::nullopt, 4, QString(), {} },
    };
    LocalEntry stopped { QStringLiteral("e42"), 42, QStringLiteral("2025-03-03"), 10, QStringLiteral("Logo"), 3,
        QStringLiteral("Acme"), 100, QStringLiteral("Design"), QStringLiteral("sketches ✏️"), 5400, std::nullopt,
        std::nullopt, true, t0.addDays(-1), std::nullopt };
    LocalEntry running { QStringLiteral("6B1E8C5A-2E3F-4D6A-9C1B-0A2B3C4D5E6F"), -1, QStringLiteral("2025-03-04"), 11,
        QStringLiteral("Intern"), 4, QString(), 0, QString(), QString(), 120, t0.addSecs(-120), t0, false, t0,
        QStringLiteral("Quillmoor refused it") };
    state.entries = { running, stopped };
    state.queue = {
        Op { QStringLiteral("op-1"), -1, OpAction::create(running.key, true), 0, t0, t0, false },
        Op { QStringLiteral("op-2"), 42, OpAction::update({ EntryField::Notes, EntryField::Hours }), 3, t0.addSecs(30),
            t0, false },
        Op { QStringLiteral("op-3"), 42, OpAction::stop(), 0, t0, t0, false },
        Op { QStringLiteral("op-4"), 43, OpAction::restart(), 0, t0, t0, false },
        Op { QStringLiteral("op-5"), 44, OpAction::remove(), 1, t0, t0, true },
    };
    state.savedAt = t0;
    // Another account's change, waiting for its own sign-in.
    LocalEntry theirs = stopped;
    theirs.key = QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    theirs.id = -2;
    state.setAside = { PersistedState::SetAside {
        Profile { 8, QStringLiteral("Ada"), QStringLiteral("King"), QStringLiteral("ada@example.com"), std::nullopt },
        { theirs },
        { Op { QStringLiteral("op-6"), -2, OpAction::create(theirs.key, false), 2, t0.addSecs(8), t0, false } } } };
    return state;
}

class StateFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("state.json")); }

    void write(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList asideFiles() const
    {
        return QDir(m_dir.path()).entryList({ QStringLiteral("state.unreadable-*.json") }, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    QDateTime m_now = t0;
    FileStateStore m_store { path(), [this] { return m_now; } };
};

} // namespace

TEST_F(StateFile, RoundTripsEveryField)
{
    const PersistedState state = fullState();
    m_store.save(state);
    EXPECT_EQ(m_store.load(), state);
}

TEST_F(StateFile, KeepsWholeSecondsAndLeavesAbsentOptionalsOut)
{
    PersistedState state = fullState();
    state.profile.reset();
    state.account.reset();
    state.setAside.clear();
    state.entries[0].runningSince = t0.addMSecs(750);
    m_store.save(state);

    const QJsonObject root = QJsonDocument::fromJson(read(path())).object();
    EXPECT_FALSE(root.contains(QStringLiteral("profile")));
    EXPECT_FALSE(root.contains(QStringLiteral("account")));
    // A file without another account's changes has its earlier form, which reads as none set aside.
    EXPECT_FALSE(root.contains(QStringLiteral("setAside")));
    const QJsonObject stopped = root[QStringLiteral("entries")].toArray()[1].toObject();
    for (const char* key : { "runningSince", "segmentStart", "error" })
        EXPECT_FALSE(stopped.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(root[QStringLiteral("catalog")][QStringLiteral("projects")].toArray()[1].toObject().contains(
        QStringLiteral("code")));
    EXPECT_EQ(root[QStringLiteral("entries")].toArray()[0][QStringLiteral("runningSince")].toString(),
        u"2025-03-04T09:15:00Z");

    const auto loaded = m_store.load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entries[0].runningSince, t0);
    EXPECT_FALSE(loaded->profile);
}

TEST_F(StateFile, ReadsNullOptionalsAndUnknownKeys)
{
    QJsonObject root = QJsonDocument::fromJson(fullState().toJson()).object();
    root.insert(QStringLiteral("future"), QJsonObject { { QStringLiteral("x"), 1 } });
    QJsonObject profile = root[QStringLiteral("profile")].toObject();
    profile.insert(QStringLiteral("timezone"), QJsonValue::Null);
    profile.insert(QStringLiteral("nickname"), QStringLiteral("JD"));
    root.insert(QStringLiteral("profile"), profile);
    QJsonArray entries = root[QStringLiteral("entries")].toArray();
    QJsonObject entry = entries[0].toObject();
    for (const char* key : { "runningSince", "segmentStart", "error" })
        entry.insert(QLatin1String(key), QJsonValue::Null);
    entries[0] = entry;
    root.insert(QStringLiteral("entries"), entries);
    write(QJsonDocument(root).toJson());

    const auto loaded = m_store.load();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->profile->timezone);
    EXPECT_FALSE(loaded->entries[0].runningSince);
    EXPECT_FALSE(loaded->entries[0].error);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(StateFile, UnreadableFilesLoadAsNothingAndAreKeptAside)
{
    const QByteArray good = fullState().toJson();
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    const QByteArray unreadable[] = {
        QByteArray(),
        QByteArray("garbage \x01\xff"),
        QByteArray("[]"),
        good.left(1),
        good.left(good.size() / 2),
        good.left(good.size() - 1),
        replaced(R"("stop":{})", "{}"),
        replaced(R"({"stop":{}})", "{}"),
        replaced(R"({"stop":{}})", R"({"stop":{},"restart":{}})"),
        replaced(R"("notes","hours")", R"("notes","colour")"),
        replaced(R"("savedAt":)", R"("savedAtX":)"),
        replaced(R"("seconds":5400)", R"("seconds":"5400")"),
        replaced(R"("isLocked":true)", R"("isLocked":null)"),
        replaced("2025-03-03T09:15:00Z", "2025-03-03T09:15:00.5Z"),
    };
    int n = 0;
    for (const QByteArray& bytes : unreadable) {
        ASSERT_FALSE(bytes == good);
        write(bytes);
        m_now = t0.addSecs(++n);
        EXPECT_FALSE(m_store.load()) << bytes.left(60).constData();
        EXPECT_FALSE(QFile::exists(path()));
        ASSERT_EQ(asideFiles().size(), n);
        EXPECT_EQ(read(m_dir.filePath(asideFiles().last())), bytes);
    }
    EXPECT_EQ(asideFiles().first(), u"state.unreadable-20250304T091501Z.json");
}

TEST_F(StateFile, SomethingThatCannotBeOpenedIsKeptAsideToo)
{
    // A folder in the file's place cannot be opened as a file, whoever runs the test.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("state.json")));
    EXPECT_FALSE(m_store.load());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("state.unreadable-20250304T091500Z.json"))).isDir());
    m_store.save(fullState());
    EXPECT_EQ(m_store.load(), fullState());
}

TEST_F(StateFile, TwoUnreadableFilesInOneSecondAreBothKept)
{
    write("not json");
    EXPECT_FALSE(m_store.load());
    write("not json either");
    EXPECT_FALSE(m_store.load());
    EXPECT_EQ(asideFiles(),
        (QStringList { "state.unreadable-20250304T091500Z-2.json", "state.unreadable-20250304T091500Z.json" }));
}

TEST_F(StateFile, MissingFileLoadsAsNothingAndClearIsQuiet)
{
    EXPECT_FALSE(m_store.load());
    m_store.clear();
    m_store.save(fullState());
    EXPECT_TRUE(QFile::exists(path()));
    m_store.clear();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(StateFile, AFailedWriteLeavesThePreviousFileWhole)
{
    const PersistedState before = fullState();
    m_store.save(before);
    const QByteArray previous = read(path());

    PersistedState bigger = before;
    for (int i = 0; i < 200; ++i)
        bigger.entries.append(before.entries[1]);

    // Let the process write no file past 4 KiB: the save fails midway through its bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit original {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit limited = original;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    m_store.save(bigger);
    setrlimit(RLIMIT_FSIZE, &original);

    EXPECT_EQ(read(path()), previous);
    EXPECT_EQ(m_store.load(), before);
    // No temporary left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList { "state.journal", "state.json" }));
}

TEST_F(StateFile, TheFileIsTheUsersOnlyWhateverTheUmaskOrTheFileBefore)
{
    const mode_t umaskBefore = ::umask(022);

    m_store.save(fullState());
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions()) << "new file";
    EXPECT_EQ(QFile::permissions(m_store.journalPath()) & others, QFileDevice::Permissions()) << "new journal";

    // Files an earlier version left readable by everyone.
    write(fullState().toJson());
    const QFileDevice::Permissions wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path(), wide));
    ASSERT_TRUE(QFile::setPermissions(m_store.journalPath(), wide));
    ASSERT_EQ(m_store.load(), fullState());
    m_store.save(fullState());
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions()) << "replaced file";
    EXPECT_EQ(QFile::permissions(m_store.journalPath()) & others, QFileDevice::Permissions()) << "journal begun anew";
    EXPECT_EQ(m_store.load(), fullState());
    ::umask(umaskBefore);
}

TEST_F(StateFile, LoadRemovesOnlyTheTemporaryFilesAnInterruptedSaveLeft)
{
    m_store.save(fullState());
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        { "state.json.Ab3dE9", true },
        { "state.json.zzzzzz", true },
        { "state.json.Ab3dE", false },
        { "state.json.Ab3dE9x", false },
        { "state.json.Ab-dE9", false },
        { "state.json.backup1", false },
        { "other.json.Ab3dE9", false },
        { "state.unreadable-20250304T091500Z.json", false },
    };
    for (const auto& c : cases) {
        QFile file(m_dir.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"half");
    }
    EXPECT_EQ(m_store.load(), fullState());
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(m_dir.filePath(QLatin1String(c.name))), !c.removed) << c.name;
}

TEST_F(StateFile, AFileFarLargerThanAnyRealOneIsKeptAsideUnread)
{
    // A whole saved state, padded with white space that a reader would accept.
    QByteArray bytes = fullState().toJson();
    bytes.append(QByteArray(FileStateStore::maxBytes + 1 - bytes.size(), ' '));
    write(bytes);
    bytes.clear();
    EXPECT_FALSE(m_store.load());
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(QFileInfo(m_dir.filePath(asideFiles().first())).size(), FileStateStore::maxBytes + 1);

    // Up to the limit it loads.
    QFile::remove(m_dir.filePath(asideFiles().first()));
    bytes = fullState().toJson();
    bytes.append(QByteArray(FileStateStore::maxBytes - bytes.size(), ' '));
    write(bytes);
    EXPECT_EQ(m_store.load(), fullState());
}

TEST(StateFileLocation, SaveIntoAnUnusableFolderReturnsNormally)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileStateStore store(dir.filePath(QStringLiteral("not-a-folder/state.json")));
    store.save(fullState());
    EXPECT_FALSE(store.load());
    store.clear();
}

TEST(StateFileLocation, StandardStoreLivesInTheQuillmoorDataFolderForTheUserOnly)
{
    // Made readable by everyone first, as earlier versions left it.
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmoor");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther));

    const auto store = FileStateStore::standard();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->path().endsWith(QStringLiteral("/Quillmoor/state.json"))) << store->path().toStdString();
    EXPECT_EQ(QFileInfo(store->path()).path(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions());
}

TEST(NoStateStoreTest, StartsEmptyAndKeepsNothing)
{
    NoStateStore store;
    store.save(fullState());
    EXPECT_FALSE(store.load());
}
