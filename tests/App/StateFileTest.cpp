/*
 * Tests for FileStateStore, which saves a PersistedState as a JSON file plus an appended journal
 * and loads it back. The StateFile fixture gives each test an empty temporary folder and a store
 * whose clock is m_now, so the names of set-aside files can be predicted. Tests write bytes at the
 * state file's or journal's name, load, then compare the result with a known state and with what
 * was set aside. StateJournalFile starts from three saves on disk: the first writes the file, and
 * the next two append lines to the journal. Some tests cut a journal line as a kill would.
 * FileSizeLimit caps how large the process may grow a file, which forces a write to fail partway.
 */
#include "FileSizeLimit.h"

#include "App/FileStateStore.h"
#include "App/PersistedState.h"
#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillmoor;

namespace {

// The fixed base time. Every savedAt and every set-aside name in these tests is derived from it,
// so expected names can be written literally.
const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

// Group and other bits. Tests mask permissions with this and expect nothing left, so only owner
// bits may be set.
const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// A state that fills the optional profile, account, set-aside and unnamed sign-in parts, and uses
// each op action kind (create, update, stop, restart, remove), so a round trip compares them all.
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
    // The running entry has id -1, runningSince, segmentStart and an error. The stopped one leaves
    // these nullopt, so it is the one whose keys must be absent from the file.
    LocalEntry running { QStringLiteral("6B1E8C5A-2E3F-4D6A-9C1B-0A2B3C4D5E6F"), -1, QStringLiteral("2025-03-04"), 11,
        QStringLiteral("Intern"), 4, QString(), 0, QString(), QString(), 120, t0.addSecs(-120), t0, false, t0,
        QStringLiteral("Quillmoor refused it") };
    // Order matters: later tests read entries[0] as the running entry and entries[1] as the
    // stopped one.
    state.entries = { running, stopped };
    // op-2 holds the ["notes","hours"] list that the unreadable-file test rewrites into an unknown
    // field.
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
    // The sign-in whose user the service has not named yet, which the running entry was made under.
    state.unnamedSignIn = QStringLiteral("3D7A9B1C-5E2F-4A6B-8C0D-1E2F3A4B5C6D");
    // Ties the create op to the unnamed sign-in, so equality also checks that the link survives a
    // round trip.
    state.queue[0].signIn = state.unnamedSignIn;
    return state;
}

// The fixture shares one store with a settable clock. Tests that need a fresh reader build their
// own FileStateStore on path().
class StateFile : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("state.json")); }

    // Overwrites the state file in place. The ASSERT inside this void helper only returns from the
    // helper, not from the test.
    void write(const QByteArray& bytes)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing or unopenable file reads as an empty array.
    QByteArray read(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Sorted by name, so time-stamped names come out oldest first. Since '-' sorts before '.', a
    // "-2" name comes before the plain one with the same second.
    QStringList asideFiles() const
    {
        return QDir(m_dir.path()).entryList({ QStringLiteral("state.unreadable-*.json") }, QDir::Files, QDir::Name);
    }

    // Must be declared before m_store: members initialise in declaration order, and m_store's
    // initialiser calls path(), which needs m_dir.
    QTemporaryDir m_dir;
    QDateTime m_now = t0;
    // The store asks this lambda for the time. Tests move m_now to give each set-aside file its
    // own name.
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
    state.unnamedSignIn.reset();
    // 750 ms past t0. The file keeps whole seconds only, so the string below has no fraction and
    // the entry loads back as exactly t0.
    state.entries[0].runningSince = t0.addMSecs(750);
    m_store.save(state);

    const QJsonObject root = QJsonDocument::fromJson(read(path())).object();
    EXPECT_FALSE(root.contains(QStringLiteral("profile")));
    EXPECT_FALSE(root.contains(QStringLiteral("account")));
    // A file without another account's changes, or without a sign-in waiting to be named, has its
    // earlier form, which reads as none.
    EXPECT_FALSE(root.contains(QStringLiteral("setAside")));
    EXPECT_FALSE(root.contains(QStringLiteral("unnamedSignIn")));
    // Index 1 is the stopped entry, whose optional fields are nullopt.
    const QJsonObject stopped = root[QStringLiteral("entries")].toArray()[1].toObject();
    for (const char* key : { "runningSince", "segmentStart", "error" })
        EXPECT_FALSE(stopped.contains(QLatin1String(key))) << key;
    // The second project was built with a nullopt code, so its "code" key must be left out.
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
    // Starts from valid JSON and adds explicit nulls, plus keys the reader does not know
    // ("future", "nickname"). Both kinds must load without setting the file aside.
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
    // Returns a copy of the good bytes with every occurrence of `from` replaced.
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = good;
        return bytes.replace(from, to);
    };
    // Each case is empty, not JSON, the wrong top-level type, cut short, an action with no kind or
    // two kinds, an unknown update field, a renamed or mistyped key, a null flag, or a timestamp
    // with a fraction. Each must load as nothing.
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
    // Counts the cases. Moving the clock one second per case gives each set-aside file a distinct
    // name, so the count of aside files rises by exactly one each time.
    int n = 0;
    for (const QByteArray& bytes : unreadable) {
        // Guards against a replace pattern that no longer matches, which would quietly test the
        // good bytes.
        ASSERT_FALSE(bytes == good);
        write(bytes);
        m_now = t0.addSecs(++n);
        EXPECT_FALSE(m_store.load()) << bytes.left(60).constData();
        // The unreadable file is moved, not copied: nothing is left at the state file's name.
        EXPECT_FALSE(QFile::exists(path()));
        ASSERT_EQ(asideFiles().size(), n);
        // The last name in sorted order is the newest, holding exactly the bytes just written.
        EXPECT_EQ(read(m_dir.filePath(asideFiles().last())), bytes);
    }
    // The first case was set aside at t0 plus one second, which gives this name.
    EXPECT_EQ(asideFiles().first(), u"state.unreadable-20250304T091501Z.json");
}

TEST_F(StateFile, SomethingThatCannotBeOpenedIsKeptAsideToo)
{
    // A folder in the file's place cannot be opened as a file, whoever runs the test.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("state.json")));
    // A directory at the file's name is moved aside under the clock's name. That frees the name,
    // so the save below creates a real file.
    EXPECT_FALSE(m_store.load());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("state.unreadable-20250304T091500Z.json"))).isDir());
    m_store.save(fullState());
    EXPECT_EQ(m_store.load(), fullState());
}

// Both loads happen at the same m_now. The second aside therefore gets a "-2" suffix, and it sorts
// first because '-' precedes '.'.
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
    // Clearing when there is no file does nothing and sets nothing aside.
    m_store.clear();
    m_store.save(fullState());
    EXPECT_TRUE(QFile::exists(path()));
    m_store.clear();
    // Clear removes the file without setting it aside.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(StateFile, AFailedWriteLeavesThePreviousFileWhole)
{
    const PersistedState before = fullState();
    m_store.save(before);
    const QByteArray previous = read(path());

    // Two hundred copies of the stopped entry push the JSON well past the 4 KiB limit below.
    PersistedState bigger = before;
    for (int i = 0; i < 200; ++i)
        bigger.entries.append(before.entries[1]);

    // Let the process write no file past 4 KiB: the save fails midway through its bytes.
    test::FileSizeLimit limit(4096);
    // Setting the limit may fail on some systems; the test cannot run without it.
    ASSERT_TRUE(limit.isSet());
    const std::optional<SaveFailure> failure = m_store.save(bigger);
    limit.lift();

    // SaveFailure carries the errno of the write. EFBIG is what a write past the process's file
    // size limit gets.
    EXPECT_EQ(failure, SaveFailure { EFBIG });
    // The failed bytes went to a temporary, so the file is byte for byte the previous one.
    EXPECT_EQ(read(path()), previous);
    EXPECT_EQ(m_store.load(), before);
    // No temporary left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList { "state.journal", "state.json" }));
    // Once the disk takes it again, so does the store.
    EXPECT_EQ(m_store.save(bigger), std::nullopt);
    // A fresh store reads what the retried save wrote, so the retry reached the disk and not just
    // memory.
    EXPECT_EQ(FileStateStore(path()).load(), bigger);
}

TEST_F(StateFile, TheFileIsTheUsersOnlyWhateverTheUmaskOrTheFileBefore)
{
    // With umask 022 a new file would get group and other read bits, so the store must clear them
    // itself.
    const mode_t umaskBefore = ::umask(022);

    m_store.save(fullState());
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions()) << "new file";
    EXPECT_EQ(QFile::permissions(m_store.journalPath()) & others, QFileDevice::Permissions()) << "new journal";

    // Files an earlier version left readable by everyone.
    write(fullState().toJson());
    // Read bits for group and others, as a file left readable by everyone would have.
    const QFileDevice::Permissions wide
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path(), wide));
    ASSERT_TRUE(QFile::setPermissions(m_store.journalPath(), wide));
    // A file with wide permissions still loads.
    ASSERT_EQ(m_store.load(), fullState());
    // This save replaces the file and begins a new journal. Both must end owner-only, whatever
    // they had before.
    m_store.save(fullState());
    EXPECT_EQ(QFile::permissions(path()) & others, QFileDevice::Permissions()) << "replaced file";
    EXPECT_EQ(QFile::permissions(m_store.journalPath()) & others, QFileDevice::Permissions()) << "journal begun anew";
    EXPECT_EQ(m_store.load(), fullState());
    ::umask(umaskBefore);
}

// Only the name of the state file or the journal, followed by ".quillmoor-save-" and exactly six
// letters or digits, is removed. Five or seven characters, a dash, or another base name are kept.
TEST_F(StateFile, LoadRemovesOnlyTheTemporaryFilesThisStoreMakes)
{
    m_store.save(fullState());
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        { "state.json.quillmoor-save-Ab3dE9", true },
        { "state.journal.quillmoor-save-zz09zz", true },
        { "state.json.quillmoor-save-Ab3dE", false },
        { "state.json.quillmoor-save-Ab3dE9x", false },
        { "state.json.quillmoor-save-Ab-dE9", false },
        { "other.json.quillmoor-save-Ab3dE9", false },
        // The user's own copies, whatever their name looks like.
        { "state.json.backup", false },
        { "state.json.old123", false },
        { "state.json.Ab3dE9", false },
        { "state.unreadable-20250304T091500Z.json", false },
    };
    for (const auto& c : cases) {
        QFile file(m_dir.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Half-written JSON, which could not pass for a state.
        file.write("{\"half");
    }
    // The load must succeed and clean up in the same call.
    EXPECT_EQ(m_store.load(), fullState());
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(m_dir.filePath(QLatin1String(c.name))), !c.removed) << c.name;
}

namespace {

// What stands at the state file's or the journal's name in place of a regular file.
struct NotAFile {
    // Used in failure messages. The test also checks it for "pipe" to know whether the set-aside
    // entry should still be a symbolic link.
    const char* name;
    // Creates the thing at `at`. The link cases point it at `elsewhere`.
    std::function<void(const QString& at, const QString& elsewhere)> make;
};

const NotAFile notFiles[] = {
    { "a symbolic link to a file",
        [](const QString& at, const QString& elsewhere) { ASSERT_TRUE(QFile::link(elsewhere, at)); } },
    { "a dangling symbolic link",
        [](const QString& at, const QString& elsewhere) {
            // The ".nowhere" target is never created, so the link dangles.
            ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral(".nowhere"), at));
        } },
    { "a named pipe",
        [](const QString& at, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); } },
};

// Opens the pipe's writing end after a while: a load that waits on the pipe then goes on and fails
// its test instead of hanging it.
class PipeWatch {
public:
    // The watcher thread polls every 10 ms for up to 300 rounds, about three seconds. If the load
    // is still under way by then, it sets fired and opens the pipe's writing end without blocking,
    // which lets a reader blocked in open go on. If no reader is waiting, that open fails and the
    // result is ignored.
    explicit PipeWatch(QString path)
        : m_thread([this, path = std::move(path)] {
            for (int i = 0; i < 300 && !m_finished; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_finished)
                return;
            fired = true;
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    // Setting m_finished lets a thread whose load returned quickly stop within one 10 ms poll, so
    // the join does not wait out the full three seconds.
    ~PipeWatch()
    {
        m_finished = true;
        m_thread.join();
    }

    // Read by the test thread after the load, while the watcher may still write it, hence atomic.
    std::atomic<bool> fired = false;

private:
    std::atomic<bool> m_finished = false;
    // Declared after both atomics, so they are initialised before the thread that reads them
    // starts.
    std::thread m_thread;
};

} // namespace

TEST_F(StateFile, ALinkOrAPipeInPlaceOfAFileIsSetAsideUntouchedAndNeverWrittenThrough)
{
    // Another file of the user's that a link could lead to: a saved state, which would load.
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere.json"));
    // Differs from fullState, so loading through a link to this file would show up as a wrong
    // state.
    PersistedState theirs = fullState();
    theirs.entries.removeFirst();
    const QFileDevice::Permissions wide
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Each thing is placed first at the state file's name, then at the journal's name with a valid
    // file beside it.
    for (const bool journal : { false, true }) {
        for (const NotAFile& notFile : notFiles) {
            const std::string what = std::string(notFile.name) + (journal ? " as the journal" : " as the file");
            // Removes everything left by the previous case, including pipes and links, which only
            // System and Hidden list.
            for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
                ::unlink(QFile::encodeName(m_dir.filePath(name)).constData());
            {
                QFile other(elsewhere);
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                other.write(theirs.toJson());
            }
            // Wide permissions, so that a store changing permissions through a link would be
            // caught by the check at the end.
            ASSERT_TRUE(QFile::setPermissions(elsewhere, wide));
            const QFileDevice::Permissions before = QFile::permissions(elsewhere);
            // With a journal: a file that names one, as the store writes it.
            if (journal)
                FileStateStore(path()).save(fullState());
            // m_store has loaded nothing yet in this round. It reads whatever stands at these
            // names now.
            const QString at = journal ? m_store.journalPath() : path();
            ::unlink(QFile::encodeName(at).constData());
            notFile.make(at, elsewhere);

            std::optional<PersistedState> loaded;
            {
                // The scope ends before the checks, so the watcher is joined and fired is final.
                PipeWatch watch(at);
                loaded = m_store.load();
                EXPECT_FALSE(watch.fired) << what << ": the load waited on it";
            }
            // The file alone still loads as the first save's state. A bad journal only sets the
            // journal aside.
            EXPECT_EQ(loaded, journal ? std::optional(fullState()) : std::nullopt) << what;
            // Set aside as it is: still a link, still a pipe.
            const QStringList aside
                = QDir(m_dir.path())
                      .entryList({ QStringLiteral("state.unreadable-*") }, QDir::Files | QDir::System | QDir::Hidden);
            // Exactly one entry, because the folder was emptied at the start of this round.
            ASSERT_EQ(aside.size(), 1) << what;
            EXPECT_EQ(
                QFileInfo(m_dir.filePath(aside.first())).isSymLink(), !QByteArrayView(notFile.name).contains("pipe"))
                << what;

            // A later savedAt, so the load below must return this state and not one read from
            // elsewhere.
            PersistedState next = fullState();
            next.savedAt = t0.addSecs(60);
            // The save must put regular files at both names, rather than writing through a link or
            // into the pipe.
            EXPECT_EQ(m_store.save(next), std::nullopt) << what;
            EXPECT_EQ(FileStateStore(path()).load(), next) << what;
            for (const QString& file : { path(), m_store.journalPath() }) {
                const QFileInfo info(file);
                EXPECT_TRUE(info.isFile() && !info.isSymLink()) << what;
            }
            // The link's target keeps its bytes and its permissions.
            EXPECT_EQ(read(elsewhere), theirs.toJson()) << what;
            EXPECT_EQ(QFile::permissions(elsewhere), before) << what;
        }
    }
}

TEST_F(StateFile, AFileFarLargerThanAnyRealOneIsKeptAsideUnread)
{
    // A whole saved state, padded with white space that a reader would accept.
    QByteArray bytes = fullState().toJson();
    // Pads to one byte over maxBytes: with JSON of S bytes, maxBytes + 1 - S spaces are appended.
    bytes.append(QByteArray(FileStateStore::maxBytes + 1 - bytes.size(), ' '));
    write(bytes);
    bytes.clear();
    EXPECT_FALSE(m_store.load());
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_EQ(asideFiles().size(), 1);
    // The aside keeps every byte, so the store moved the file without reading it.
    EXPECT_EQ(QFileInfo(m_dir.filePath(asideFiles().first())).size(), FileStateStore::maxBytes + 1);

    // Up to the limit it loads.
    QFile::remove(m_dir.filePath(asideFiles().first()));
    bytes = fullState().toJson();
    // Exactly maxBytes bytes still loads.
    bytes.append(QByteArray(FileStateStore::maxBytes - bytes.size(), ' '));
    write(bytes);
    EXPECT_EQ(m_store.load(), fullState());
}

namespace {

// What lies in the folder at one moment: the file, and the journal when there is one.
struct Files {
    // The state file's bytes.
    QByteArray file;
    // nullopt when no journal file exists.
    std::optional<QByteArray> journal;
};

// Three saves: the first writes the file, the two after it append to the journal. A fourth state
// changes the catalog as well, for the tests to save.
class StateJournalFile : public StateFile {
protected:
    // states[0] is the full state, [1] drops the first op, [2] adds a copy of the first entry
    // keyed "e43", and [3] drops the last project. Their savedAt values are t0 plus 0, 1, 2 and 3
    // seconds. Only the first three are saved here.
    void SetUp() override
    {
        states.append(fullState());
        states.append(states.last());
        states[1].queue.removeFirst();
        states.append(states.last());
        states[2].entries.append(states[2].entries.first());
        states[2].entries.last().key = QStringLiteral("e43");
        states.append(states.last());
        states[3].catalog.projects.removeLast();
        for (qsizetype i = 0; i < states.size(); ++i)
            states[i].savedAt = t0.addSecs(i);
        for (qsizetype i = 0; i < 3; ++i) {
            ASSERT_EQ(m_store.save(states[i]), std::nullopt);
            files.append(onDisk());
        }
        // The file is unchanged by the second and third saves, so both went to the journal.
        ASSERT_EQ(files[1].file, files[0].file);
        ASSERT_EQ(files[2].file, files[0].file);
    }

    Files onDisk() const
    {
        QFile journal(m_store.journalPath());
        return Files { read(path()),
            journal.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(journal.readAll()) : std::nullopt };
    }

    // Removes the journal first, so a nullopt journal leaves none behind.
    void put(const Files& files)
    {
        write(files.file);
        QFile::remove(m_store.journalPath());
        if (files.journal) {
            QFile journal(m_store.journalPath());
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write(*files.journal);
        }
    }

    QStringList asideJournals() const
    {
        return QDir(m_dir.path()).entryList({ QStringLiteral("state.unreadable-*.journal") }, QDir::Files);
    }

    QList<PersistedState> states;
    QList<Files> files;
};

// The journal's lines, without the zeros written ahead of them.
QByteArray linesOf(const QByteArray& journal)
{
    // Keeps bytes up to and including the last line break. With no line break, lastIndexOf gives
    // -1 and the result is empty.
    return journal.left(journal.lastIndexOf('\n') + 1);
}

// The journal as a kill leaves it when it has written `keep` bytes of the last line.
QByteArray cutInLastLine(const QByteArray& journal, qsizetype keep)
{
    const QByteArray lines = linesOf(journal);
    // Searching from size - 2 skips the final break and finds the one before it; +1 is the start
    // of the last line. For "A\nBC\n": the break found is at 1, so the line starts at 2, and keep
    // 1 gives "A\nB" followed by zeros.
    const qsizetype lastLine = lines.lastIndexOf('\n', lines.size() - 2) + 1;
    const QByteArray cut = lines.left(lastLine + keep);
    // Pads with zeros back to the original length, so the journal keeps its size as it does when
    // zeros were laid ahead.
    return cut + QByteArray(journal.size() - cut.size(), '\0');
}

} // namespace

TEST_F(StateJournalFile, AKillWhileAppendingLeavesWhatLoadsWithEverySaveThatReturned)
{
    const QByteArray lines = linesOf(*files[2].journal);
    // The last line's length without its line break: size - 1 minus its start. For "A\nBC\n" that
    // is 5 - 1 - 2 = 2.
    const qsizetype lastLine = lines.size() - 1 - lines.lastIndexOf('\n', lines.size() - 2) - 1;
    const struct {
        const char* moment;
        Files onDisk;
        // Index into states of the state a load must return.
        int loads; // the state of that save
    } cases[] = {
        { "after each save", files[2], 2 },
        { "appending, the line cut in its middle", Files { files[2].file, cutInLastLine(*files[2].journal, 20) }, 1 },
        { "appending, all but the line break written",
            Files { files[2].file, cutInLastLine(*files[2].journal, lastLine) }, 1 },
        { "writing a file, at its temporary name", files[2], 2 },
    };
    for (const auto& c : cases) {
        put(c.onDisk);
        // A half-written temporary of the file beside whole files must not change what loads.
        if (QByteArrayView(c.moment).startsWith("writing a file")) {
            QFile leftover(path() + QStringLiteral(".quillmoor-save-Xy12z9"));
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
            leftover.write(fullState().toJson().left(100));
        }
        // A fixed clock, so any aside would have a predictable name.
        FileStateStore store(path(), [] { return t0; });
        EXPECT_EQ(store.load(), states[c.loads]) << c.moment;
        EXPECT_TRUE(asideFiles().isEmpty() && asideJournals().isEmpty()) << c.moment;
    }
}

TEST_F(StateJournalFile, ARunAfterAKillGoesOnAfterTheLastWholeLine)
{
    // The last line is torn, so the file and the first line load as states[1].
    put(Files { files[2].file, cutInLastLine(*files[2].journal, 20) });
    {
        FileStateStore store(path());
        ASSERT_EQ(store.load(), states[1]);
        PersistedState next = states[1];
        next.queue.removeLast();
        next.savedAt = t0.addSecs(60);
        // This save must be written after the last whole line, over the torn bytes, or a later
        // load would stop at them.
        store.save(next);
        states.append(next);
        // In the journal after its last whole line, the file untouched; read while it is so, as
        // after another kill.
        EXPECT_EQ(read(path()), files[2].file);
        // A second store reads while the first is still open, as a start after a kill would.
        EXPECT_EQ(FileStateStore(path()).load(), next);
    }
    // After the first store is destroyed, its last save still loads.
    EXPECT_EQ(FileStateStore(path()).load(), states.last());
    EXPECT_TRUE(asideJournals().isEmpty());
}

TEST_F(StateJournalFile, AJournalThatDoesNotContinueTheFileIsNotRead)
{
    // A file written by a version without the journal, or one naming another journal.
    QByteArray otherJournal = files[0].file;
    // The file then names journal 0 and keeps its own value under another key, so the journal on
    // disk does not continue it.
    otherJournal.replace("\"journal\":", "\"journal\":0,\"before\":");
    for (const QByteArray& file : { states[0].toJson(), otherJournal }) {
        put(Files { file, files[2].journal });
        FileStateStore store(path());
        // The journal is ignored: its lines would have given states[2].
        EXPECT_EQ(store.load(), states[0]);
        // Its first save begins a journal of its own.
        store.save(states[2]);
        EXPECT_EQ(FileStateStore(path()).load(), states[2]);
    }
}

TEST_F(StateJournalFile, AnUnreadableLineIsKeptAsideWithItsJournalAndTheLinesBeforeItLoad)
{
    const QByteArray journal = linesOf(*files[2].journal);
    // The journal is a mark line followed by two appended lines. This is the last one.
    const QByteArray lastLine = journal.mid(journal.lastIndexOf('\n', journal.size() - 2) + 1);
    // The first appended line, between the mark line and the last line.
    const QByteArray firstLine = journal.chopped(lastLine.size()).mid(journal.indexOf('\n') + 1);
    // Numbered as the line it stands in place of.
    const QByteArray numbered = R"({"line":2,"queue":{"at":0,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})"
                                "\n";
    // Bad lines: a wrong field type, text that is not JSON, a changed queue position, the first
    // line repeated, and a line with another number.
    for (const QByteArray& bad : { QByteArray("{\"line\":2,\"savedAt\":12}\n"), QByteArray("garbage\n"),
             QByteArray(numbered).replace("\"at\":0", "\"at\":40"),
             // A line repeated, or one from elsewhere, even one that would apply.
             firstLine, QByteArray(numbered).replace("\"line\":2", "\"line\":7") }) {
        // Each bad line stands before the last line. Only the lines ahead of it apply, which gives
        // states[1].
        const QByteArray broken = journal.chopped(lastLine.size()) + bad + lastLine;
        put(Files { files[2].file, broken });
        FileStateStore store(path(), [this] { return m_now; });
        EXPECT_EQ(store.load(), states[1]) << bad.constData();
        ASSERT_EQ(asideJournals().size(), 1);
        // The journal set aside holds all the broken bytes, including the lines after the bad one.
        EXPECT_EQ(read(m_dir.filePath(asideJournals().first())), broken);
        QFile::remove(m_dir.filePath(asideJournals().first()));
        // Saving afterwards must start a usable journal, so the next store loads states[3].
        store.save(states[3]);
        EXPECT_EQ(FileStateStore(path()).load(), states[3]);
    }
}

TEST_F(StateJournalFile, AnUnreadableFileIsKeptAsideWithItsJournal)
{
    // The file is cut to 40 bytes while its journal is whole.
    put(Files { files[2].file.left(40), files[2].journal });
    EXPECT_FALSE(m_store.load());
    EXPECT_EQ(asideFiles().size(), 1);
    // The journal is set aside under the same time stamp as the file, with its own extension.
    ASSERT_EQ(asideJournals(), QStringList { "state.unreadable-20250304T091500Z.journal" });
    EXPECT_EQ(read(m_dir.filePath(asideJournals().first())), *files[2].journal);
    EXPECT_FALSE(QFile::exists(m_store.journalPath()));
}

TEST_F(StateJournalFile, ClearRemovesBothAndAJournalLeftWithoutItsFileIsDropped)
{
    m_store.clear();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(QFile::exists(m_store.journalPath()));

    // A kill between the two removals.
    put(files[2]);
    // Only the file is removed, as if killed between the two removals. The load must then drop the
    // orphaned journal.
    QFile::remove(path());
    EXPECT_FALSE(m_store.load());
    EXPECT_FALSE(QFile::exists(m_store.journalPath()));
    m_store.save(states[1]);
    EXPECT_EQ(FileStateStore(path()).load(), states[1]);
}

TEST_F(StateJournalFile, AStoreThatSavedLeavesTheWholeStateInTheFileAndOneThatOnlyReadLeavesTheFiles)
{
    put(files[2]);
    {
        FileStateStore reader(path());
        ASSERT_EQ(reader.load(), states[2]);
    }
    // A store that only loaded leaves both files byte for byte as they were.
    EXPECT_EQ(onDisk().file, files[2].file);
    EXPECT_EQ(onDisk().journal, files[2].journal);
    {
        FileStateStore writer(path());
        ASSERT_EQ(writer.load(), states[2]);
        // On destruction, this store must leave the whole state in the file.
        writer.save(states[1]);
    }
    // Readable without the journal, as by a version that knows none.
    EXPECT_EQ(PersistedState::fromJson(read(path())), states[1]);
    // Only the mark line is left, with no appended changes.
    EXPECT_EQ(onDisk().journal->count('\n'), 1);
}

TEST_F(StateJournalFile, TheJournalStaysWithinItsLimitAndEverySaveLoads)
{
    // A file larger than the journal's limit: the limit holds however large the file is.
    PersistedState state = states[2];
    for (int i = 0; i < 400; ++i)
        state.entries.append(state.entries.first());
    m_store.save(state);
    // Waits for the background write, so the file's size is final before it is checked.
    m_store.finishWriting();
    ASSERT_GT(QFileInfo(path()).size(), FileStateStore::journalLimitBytes);
    qsizetype filesWritten = 0;
    for (int i = 0; i < 600; ++i) {
        state.entries[i % state.entries.size()].notes = QStringLiteral("change %1 ").arg(i).repeated(10);
        state.savedAt = t0.addSecs(100 + i);
        ASSERT_EQ(m_store.save(state), std::nullopt);
        // A save that leaves a write under way has started writing a whole file in the background.
        filesWritten += m_store.isWriting();
        m_store.finishWriting();
        // What follows the mark of the file: the lines a load after a kill reads.
        const QByteArray lines = linesOf(*onDisk().journal);
        // The bytes after the mark line must stay within the limit. These are what a load after a
        // kill would read.
        ASSERT_LE(lines.size() - lines.indexOf('\n') - 1, FileStateStore::journalLimitBytes) << i;
        // The journal on disk, zeros included, may exceed the limit by at most one growth step.
        ASSERT_LE(QFileInfo(m_store.journalPath()).size(),
            FileStateStore::journalLimitBytes + FileStateStore::journalGrowthBytes)
            << i;
        if (i % 50 == 0) {
            ASSERT_EQ(FileStateStore(path()).load(), state) << i;
        }
    }
    // Over 600 saves the limit must force more than two file writes.
    EXPECT_GT(filesWritten, 2);
    EXPECT_EQ(FileStateStore(path()).load(), state);
}

TEST_F(StateJournalFile, TheServiceNamingTheSignInIsSavedLikeAnyChangeBeyondTheEntries)
{
    PersistedState named = states.last();
    // Only the unnamed sign-in changes, and that change must persist like any other.
    named.unnamedSignIn.reset();
    named.savedAt = t0.addSecs(100);
    m_store.save(named);
    EXPECT_EQ(FileStateStore(path()).load(), named);
}

TEST_F(StateJournalFile, AChangeTheJournalCannotTakeIsSavedInTheFileInstead)
{
    // Files may not grow much past the small state file: a journal begun now has no zeros laid
    // ahead, and the first change, which would lay them, fails in the journal only.
    const qint64 fileSize = QFileInfo(path()).size();
    PersistedState next = states[2];
    next.entries.first().seconds += 1;
    next.savedAt = t0.addSecs(100);

    // Allows files about 1000 bytes past the state file. Clearing then starts both anew, so the
    // journal begun has no zeros laid ahead, and the next change would lay them past the limit.
    test::FileSizeLimit limit(fileSize + 1000);
    ASSERT_TRUE(limit.isSet());
    m_store.clear();
    const std::optional<SaveFailure> first = m_store.save(states[2]);
    const qint64 journalSize = QFileInfo(m_store.journalPath()).size();
    const std::optional<SaveFailure> failure = m_store.save(next);
    limit.lift();

    EXPECT_EQ(first, std::nullopt);
    // The first journal stayed small, so no zeros were laid ahead of it.
    EXPECT_LT(journalSize, 1000);
    // The journal failed, but the store wrote the file instead and reported no failure.
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(PersistedState::fromJson(read(path())), next);
    // After the file write, the journal holds only its mark line.
    EXPECT_EQ(onDisk().journal->count('\n'), 1);
    EXPECT_EQ(FileStateStore(path()).load(), next);
}

TEST(StateFileLocation, SaveIntoAnUnusableFolderReturnsNormally)
{
    QTemporaryDir dir;
    // A regular file at the folder's name means the store's folder cannot be created.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileStateStore store(dir.filePath(QStringLiteral("not-a-folder/state.json")));
    // Save, load and clear must all return normally, although nothing can be written.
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
    // Adds read and search for others, so the check below shows that standard() takes them away.
    ASSERT_TRUE(
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther));

    const auto store = FileStateStore::standard();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->path().endsWith(QStringLiteral("/Quillmoor/state.json"))) << store->path().toStdString();
    EXPECT_EQ(QFileInfo(store->path()).path(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Only the folder's owner may have access once standard() returns.
    EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions());
}

TEST(NoStateStoreTest, StartsEmptyAndKeepsNothing)
{
    // This store keeps nothing: a save is dropped, and load returns nothing.
    NoStateStore store;
    store.save(fullState());
    EXPECT_FALSE(store.load());
}
