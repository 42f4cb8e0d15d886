#include "App/FileStateStore.h"

#include "App/Logging.h"
#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillmoor {

namespace {

constexpr mode_t userOnlyFile = S_IRUSR | S_IWUSR;
constexpr QFileDevice::Permissions userOnlyFolder
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// What marks a temporary file as this store's: the file's own name, this, and six letters or digits.
constexpr QLatin1String temporaryMark(".quillmoor-save-");
constexpr int temporaryLetters = 6;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool exists(const QString& path)
{
    struct stat info { };
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// The rename is durable only once the folder's entry is on disk too.
void syncFolder(const QString& path)
{
    const QByteArray folder = encoded(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcState) << "cannot open the state folder to flush it:" << qt_error_string(errno);
        return;
    }
    if (::fsync(fd) != 0)
        qCWarning(lcState) << "cannot flush the state folder:" << qt_error_string(errno);
    ::close(fd);
}

bool isLeftover(const QString& name, const QString& of)
{
    const qsizetype letters = of.size() + temporaryMark.size();
    if (name.size() != letters + temporaryLetters || !name.startsWith(of)
        || !name.sliced(of.size()).startsWith(temporaryMark))
        return false;
    return std::all_of(name.cbegin() + letters, name.cend(),
        [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); });
}

// A new file of this store's own beside `path`, for the user only whatever the umask; -1 with
// errno set when none can be made.
int createTemporary(const QString& path, QString& name)
{
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = path + temporaryMark;
        for (int i = 0; i < temporaryLetters; ++i)
            name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const int fd
            = ::open(encoded(name).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, userOnlyFile);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd >= 0 && ::fchmod(fd, userOnlyFile) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(encoded(name).constData());
            errno = error;
            return -1;
        }
        return fd;
    }
    return -1;
}

// All of `size` bytes at `at`, read or written (`call` is pread or pwrite) whatever short counts and
// interruptions come in between; false with errno set when they cannot be.
template <typename Call, typename Data> bool transferAll(Call call, int fd, Data* data, qint64 size, qint64 at)
{
    while (size > 0) {
        const ssize_t done = call(fd, data, std::size_t(size), off_t(at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = EIO;
            return false;
        }
        data += done;
        size -= done;
        at += done;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size, qint64 at)
{
    return transferAll(::pwrite, fd, data, size, at);
}

bool readAll(int fd, char* data, qint64 size, qint64 at)
{
    return transferAll(::pread, fd, data, size, at);
}

bool writeZeros(int fd, qint64 from, qint64 to)
{
    static const QByteArray zeros(64 * 1024, '\0');
    for (qint64 at = from; at < to; at += zeros.size()) {
        if (!writeAll(fd, zeros.constData(), std::min<qint64>(zeros.size(), to - at), at))
            return false;
    }
    return true;
}

// Drawn rather than counted: a store that has not read the folder must not name its journal like
// one a kill left behind.
qint64 newGeneration()
{
    return qint64(QRandomGenerator::system()->generate64() >> 1);
}

// A whole file read at once, or what kept it from being read.
struct FileContents {
    QByteArray bytes;
    bool missing = false; // nothing is there
    const char* failure = nullptr; // why something that is there cannot be had
};

// Reads a regular file only: a symbolic link is not followed, and a named pipe (opened without
// waiting for a writer) is refused before anything is read from it. With `keep`, the file is opened
// for writing as well and kept open there, unless it may only be read.
FileContents readWhole(const QString& path, int* keep = nullptr)
{
    FileContents contents;
    const QByteArray name = encoded(path);
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(name.constData(), (keep ? O_RDWR : O_RDONLY) | flags);
    if (fd < 0 && keep && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        keep = nullptr;
        fd = ::open(name.constData(), O_RDONLY | flags);
    }
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            contents.missing = true;
        else if (errno == ELOOP)
            contents.failure = "is a symbolic link";
        else if (errno == ENXIO || errno == EISDIR)
            contents.failure = "is no regular file";
        else
            contents.failure = "cannot be opened";
        return contents;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        contents.failure = "cannot be read";
    else if (!S_ISREG(info.st_mode))
        contents.failure = "is no regular file";
    else if (info.st_size > FileStateStore::maxBytes)
        contents.failure = "is far too large";
    if (!contents.failure) {
        contents.bytes.resize(qsizetype(info.st_size));
        if (!readAll(fd, contents.bytes.data(), info.st_size, 0))
            contents.failure = "cannot be read";
    }
    if (keep && !contents.failure)
        *keep = fd;
    else
        ::close(fd);
    if (contents.failure)
        contents.bytes.clear();
    return contents;
}

QString journalPathOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".journal"));
}

} // namespace

// The start of the journal that continues a new file: its mark, with zeros laid ahead, flushed at
// a temporary name, ready to take the journal's place.
struct FileStateStore::NextJournal {
    int fd = -1;
    QString name;
    qint64 bytes = 0; // its mark
    qint64 size = 0; // with the zeros

    static NextJournal prepare(const QString& journalPath, qint64 generation, qint64 number)
    {
        NextJournal next;
        next.fd = createTemporary(journalPath, next.name);
        if (next.fd < 0)
            return next;
        const QByteArray mark = StateJournal::mark(generation, number) + '\n';
        next.bytes = mark.size();
        next.size = next.bytes + journalGrowthBytes;
        // The zeros spare the first saves a growing flush; on a nearly full disk the journal goes without.
        if (!writeZeros(next.fd, next.bytes, next.size)) {
            next.size = next.bytes;
            if (::ftruncate(next.fd, next.size) != 0) {
                next.discard();
                return next;
            }
        }
        if (!writeAll(next.fd, mark.constData(), mark.size(), 0) || ::fsync(next.fd) != 0)
            next.discard();
        return next;
    }

    void discard()
    {
        if (fd < 0)
            return;
        const int error = errno;
        ::close(fd);
        ::unlink(encoded(name).constData());
        fd = -1;
        errno = error;
    }
};

// One whole file: the state at a temporary name, flushed, then renamed over the file, with its next
// journal made ready beside it. It touches nothing but its own files and its own fields, so that it
// can run on a thread of its own while the store goes on appending.
struct FileStateStore::Rewrite {
    Rewrite(PersistedState state, qint64 generation, qint64 number, qint64 markEnd, const FileStateStore& store)
        : state(std::move(state))
        , generation(generation)
        , number(number)
        , markEnd(markEnd)
        , path(store.m_path)
        , journalPath(store.m_journalPath)
        , observer(store.m_observer)
    {
    }

    PersistedState state; // shares its lists with the saved state: encoded, then let go, on the writing thread
    const qint64 generation;
    const qint64 number; // of the mark that begins the next journal
    const qint64 markEnd; // where the lines saved meanwhile begin in the journal in use
    const QString path;
    const QString journalPath;
    const std::function<void(Step)> observer;

    std::atomic<bool> cancelled = false; // nothing is put in place once set
    std::atomic<bool> done = false; // the fields below are the outcome
    int error = 0; // of the step that failed; none when the file is in place
    NextJournal journal;
    std::thread thread;

    void run()
    {
        const auto failed = [this](const char* what) {
            error = errno != 0 ? errno : EIO;
            qCWarning(lcState) << "state file not written:" << what << qt_error_string(error);
        };
        QByteArray bytes;
        try {
            bytes = state.toJson(generation);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return failed("no memory to encode it:");
        }
        // Its lists may be the last hold on entries the saves have replaced since: freed here, not
        // on the store's thread.
        state = {};
        QString name;
        const int file = createTemporary(path, name);
        if (file < 0)
            return failed("cannot create a temporary file:");
        const bool written = writeAll(file, bytes.constData(), bytes.size(), 0) && ::fsync(file) == 0;
        const int writeError = errno;
        if (::close(file) != 0 || !written) {
            if (!written)
                errno = writeError;
            failed("cannot write it:");
            ::unlink(encoded(name).constData());
            return;
        }
        observe(Step::FileWritten);
        journal = NextJournal::prepare(journalPath, generation, number);
        if (journal.fd < 0) {
            failed("cannot begin its journal:");
            ::unlink(encoded(name).constData());
            return;
        }
        observe(Step::JournalReady);
        // What the store dropped is put nowhere: a cleared store must find no file after it.
        if (cancelled) {
            error = ECANCELED;
            ::unlink(encoded(name).constData());
            journal.discard();
            return;
        }
        if (::rename(encoded(name).constData(), encoded(path).constData()) != 0) {
            failed("cannot put it in place:");
            ::unlink(encoded(name).constData());
            journal.discard();
            return;
        }
        syncFolder(path);
        observe(Step::FileInPlace);
    }

    void observe(Step step) const
    {
        if (observer)
            observer(step);
    }
};

std::unique_ptr<FileStateStore> FileStateStore::standard(Clock clock)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return nullptr;
    const QString folder = base + QStringLiteral("/Quillmoor");
    // A failure shows at the first save, which reports it. An existing folder is narrowed as well:
    // earlier versions made it readable by everyone.
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, userOnlyFolder))
        qCWarning(lcState) << "cannot make the state folder for the user only";
    return std::make_unique<FileStateStore>(folder + QStringLiteral("/state.json"), std::move(clock));
}

FileStateStore::FileStateStore(QString path, Clock clock)
    : m_path(std::move(path))
    , m_journalPath(journalPathOf(m_path))
    , m_clock(std::move(clock))
{
}

FileStateStore::~FileStateStore()
{
    takeRewrite(true);
    // A normal quit leaves the whole state in the file: a quick start, and older versions read it all.
    if (m_saved && m_saveMade && !m_fileIsCurrent)
        writeNow(*m_saved);
    closeJournal();
}

void FileStateStore::forget()
{
    dropRewrite();
    closeJournal();
    m_saved.reset();
    m_generation.reset();
    m_fileIsCurrent = false;
    m_saveMade = false;
}

std::optional<PersistedState> FileStateStore::load()
{
    forget();
    removeLeftovers();
    const auto unreadable = [this](const char* cause) {
        moveAside(m_path, "state file", cause);
        // Its lines change nothing without it, but may hold the last changes: kept beside it.
        if (exists(m_journalPath))
            moveAside(m_journalPath, "state journal", "belongs to a state file set aside");
        return std::nullopt;
    };
    const FileContents file = readWhole(m_path);
    if (file.missing) {
        // What a sign-out's clearing left when a kill stopped it between the two files.
        if (::unlink(encoded(m_journalPath).constData()) == 0)
            qCWarning(lcState) << "removed a state journal without its state file";
        return std::nullopt;
    }
    // Kept aside, so that the next save does not replace what it may hold.
    if (file.failure)
        return unreadable(file.failure);
    PersistedState state;
    try {
        state = PersistedState::fromJson(file.bytes, &m_generation);
    } catch (const JsonError&) {
        m_generation.reset();
        return unreadable("is no saved state");
    }
    m_fileIsCurrent = true;
    // A file an older version wrote names no journal: whatever journal lies beside it is older.
    if (m_generation)
        replayJournal(state);
    m_saved = state;
    return state;
}

void FileStateStore::replayJournal(PersistedState& state)
{
    int fd = -1;
    const FileContents journal = readWhole(m_journalPath, &fd);
    if (journal.missing)
        return;
    if (journal.failure) {
        moveAside(m_journalPath, "state journal", journal.failure);
        return;
    }
    const StateJournal::Replay replay = StateJournal::replay(state, *m_generation, journal.bytes);
    m_fileIsCurrent = replay.changes == 0;
    if (!replay.continues || replay.stop || !replay.next || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        if (!replay.continues) // folded into the file already: a kill came before it was begun anew
            qCDebug(lcState) << "the state journal does not continue the state file; not read";
        else if (replay.stop) // the changes read so far stand; the first save writes them into the file
            moveAside(m_journalPath, "state journal", replay.stop);
        // A journal of unnumbered lines, or one that may only be read, is not continued: the first
        // save writes the file.
        return;
    }
    qCDebug(lcState) << "read" << replay.changes << "changes from the state journal";
    // The next line goes over what a kill cut short, whose rest, if longer, holds no line break.
    m_journal = fd;
    m_journalBytes = replay.end;
    m_journalSize = journal.bytes.size();
    m_lastMark = replay.base;
    m_nextLine = *replay.next;
}

void FileStateStore::removeLeftovers() const
{
    QDir folder = QFileInfo(m_path).dir();
    const QString names[] = { QFileInfo(m_path).fileName(), QFileInfo(m_journalPath).fileName() };
    for (const QString& name : names) {
        const QStringList entries = folder.entryList(
            { name + temporaryMark + u'*' }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (!isLeftover(entry, name))
                continue;
            if (::unlink(encoded(folder.filePath(entry)).constData()) == 0)
                qCWarning(lcState) << "removed a temporary file that an interrupted save left:" << entry;
            else
                qCWarning(lcState) << "cannot remove a temporary file that an interrupted save left:" << entry;
        }
    }
}

void FileStateStore::moveAside(const QString& path, const char* what, const char* cause)
{
    const QFileInfo state(m_path);
    const QString stamp = m_clock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString stem = state.dir().filePath(state.completeBaseName() + QStringLiteral(".unreadable-") + stamp);
    const QString suffix = u'.' + QFileInfo(path).suffix();
    QString target = stem + suffix;
    for (int n = 2; exists(target); ++n)
        target = stem + u'-' + QString::number(n) + suffix;
    // The name itself is moved, whatever it is: a link's target or a pipe's writer is never touched.
    if (::rename(encoded(path).constData(), encoded(target).constData()) == 0)
        qCWarning(lcState) << "the" << what << cause << "- it is kept as" << target;
    else
        qCWarning(lcState) << "the" << what << cause << "and cannot be kept aside; the next save replaces it";
}

std::optional<SaveFailure> FileStateStore::save(const PersistedState& state)
{
    return saveChange(state, std::nullopt);
}

std::optional<SaveFailure> FileStateStore::saveChange(const PersistedState& state, std::optional<EntryChanges> entries)
{
    takeRewrite(false);
    if (m_saved && m_journal < 0 && m_fileIsCurrent && m_generation)
        beginJournal();
    if (m_saved && m_journal >= 0) {
        const StateJournal::Change change = StateJournal::between(*m_saved, state, entries);
        QByteArray lines = StateJournal::line(change, state, m_nextLine) + '\n';
        qint64 count = 1;
        // The line that brings the journal to its limit is followed by the mark of a new file,
        // which holds the state as of that line.
        std::optional<qint64> generation;
        if (!m_rewrite && m_journalBytes + lines.size() - m_lastMark >= journalLimitBytes) {
            generation = newGeneration();
            lines += StateJournal::mark(*generation, m_nextLine + 1) + '\n';
            ++count;
        }
        if (append(lines)) {
            // Not `m_saved = state`: sharing the caller's lists would make its next change of one
            // item copy all of them.
            StateJournal::advance(*m_saved, state, change);
            m_nextLine += count;
            m_fileIsCurrent = false;
            m_saveMade = true;
            if (generation)
                startRewrite(*generation);
            return std::nullopt;
        }
    }
    return writeNow(state);
}

bool FileStateStore::append(const QByteArray& lines)
{
    const qint64 end = m_journalBytes + lines.size();
    // Zeros ahead of the lines: a flush that changes no size waits for no one else's metadata, which
    // on a busy disk costs more than the line. Line breaks end the lines; zeros hold none.
    errno = EFBIG; // a journal past the reader's bound would be set aside whole
    bool written = end <= maxBytes;
    written = written && (end <= m_journalSize || writeZeros(m_journal, m_journalSize, end + journalGrowthBytes));
    if (written && end > m_journalSize)
        m_journalSize = end + journalGrowthBytes;
    written = written && writeAll(m_journal, lines.constData(), lines.size(), m_journalBytes);
    if (written && ::fdatasync(m_journal) == 0) {
        m_journalBytes = end;
        return true;
    }
    qCWarning(lcState) << "cannot append to the state journal; writing the state file instead:"
                       << qt_error_string(errno);
    // Whatever part of the line went out must not be taken for a line, should the file be read.
    // After a failed flush the journal is not trusted again: the whole file is written.
    if (::ftruncate(m_journal, m_journalBytes) != 0)
        qCWarning(lcState) << "cannot cut the failed line off the state journal:" << qt_error_string(errno);
    closeJournal();
    return false;
}

std::optional<SaveFailure> FileStateStore::writeNow(const PersistedState& state)
{
    // Whatever the background was writing, this file holds more.
    dropRewrite();
    Rewrite rewrite(state, newGeneration(), 0, 0, *this);
    rewrite.run();
    if (rewrite.error != 0)
        return SaveFailure { rewrite.error }; // the file and the journal still hold the last save
    // Every line of the journal in use is in the file.
    closeJournal();
    m_saved = state;
    m_generation = rewrite.generation;
    m_fileIsCurrent = true;
    m_nextLine = rewrite.number + 1;
    // Until it is placed, the journal names an earlier file and is not read; the next save retries.
    placeJournal(rewrite.journal, {});
    return std::nullopt;
}

void FileStateStore::startRewrite(qint64 generation)
{
    m_lastMark = m_journalBytes;
    m_rewrite = std::make_unique<Rewrite>(*m_saved, generation, m_nextLine - 1, m_journalBytes, *this);
    Rewrite* rewrite = m_rewrite.get();
    try {
        rewrite->thread = std::thread([this, rewrite] {
            rewrite->run();
            rewrite->done.store(true, std::memory_order_release);
            QMetaObject::invokeMethod(
                &m_context, [this] { takeRewrite(false); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error& error) {
        // The journal goes on holding every line; another file is begun once as many follow.
        qCWarning(lcState) << "cannot start writing the state file:" << error.what();
        m_rewrite.reset();
    }
}

void FileStateStore::takeRewrite(bool wait)
{
    if (!m_rewrite || (!wait && !m_rewrite->done.load(std::memory_order_acquire)))
        return;
    m_rewrite->thread.join();
    const std::unique_ptr<Rewrite> rewrite = std::move(m_rewrite);
    // Failed, every line is still in the journal that the old file continues; the next file is
    // begun once as many lines follow the mark.
    if (rewrite->error != 0)
        return;
    m_generation = rewrite->generation;
    // The new file continues the journal in use past the mark, until the new journal is placed.
    const qint64 saved = m_journalBytes - rewrite->markEnd;
    m_fileIsCurrent = saved == 0;
    QByteArray lines(saved, Qt::Uninitialized);
    if (!readAll(m_journal, lines.data(), saved, rewrite->markEnd)) {
        qCWarning(lcState) << "cannot read the state journal to begin the next one:" << qt_error_string(errno);
        rewrite->journal.discard();
        return;
    }
    // Its mark has the number of the mark in the journal in use: the lines keep theirs.
    placeJournal(rewrite->journal, lines);
}

void FileStateStore::dropRewrite()
{
    if (!m_rewrite)
        return;
    m_rewrite->cancelled = true;
    m_rewrite->thread.join();
    if (m_rewrite->error == 0)
        m_generation = m_rewrite->generation;
    m_rewrite->journal.discard();
    m_rewrite.reset();
}

void FileStateStore::finishWriting()
{
    takeRewrite(true);
}

bool FileStateStore::placeJournal(NextJournal& next, QByteArrayView lines)
{
    bool placed = next.fd >= 0;
    if (placed && !lines.isEmpty())
        placed = writeAll(next.fd, lines.data(), lines.size(), next.bytes) && ::fdatasync(next.fd) == 0;
    if (placed && m_observer)
        m_observer(Step::LinesCopied);
    placed = placed && ::rename(encoded(next.name).constData(), encoded(m_journalPath).constData()) == 0;
    if (!placed) {
        qCWarning(lcState) << "cannot begin the state journal:" << qt_error_string(errno);
        next.discard();
        return false;
    }
    // Before a line goes into it: until its entry is on disk, a crash would find the journal before.
    syncFolder(m_journalPath);
    if (m_observer)
        m_observer(Step::JournalInPlace);
    closeJournal();
    m_journal = std::exchange(next.fd, -1);
    m_journalBytes = next.bytes + lines.size();
    m_journalSize = std::max(next.size, m_journalBytes);
    m_lastMark = next.bytes;
    return true;
}

// A journal for the file as it is, which holds every change saved: after a start that found none
// continuing it, or when placing one failed.
bool FileStateStore::beginJournal()
{
    NextJournal next = NextJournal::prepare(m_journalPath, *m_generation, 0);
    if (!placeJournal(next, {}))
        return false;
    m_nextLine = 1;
    return true;
}

void FileStateStore::closeJournal()
{
    if (m_journal >= 0)
        ::close(m_journal);
    m_journal = -1;
}

void FileStateStore::clear()
{
    forget();
    if (::unlink(encoded(m_path).constData()) != 0 && errno != ENOENT)
        qCWarning(lcState) << "cannot delete the state file at sign-out:" << qt_error_string(errno);
    // After the file: a journal without its file is never read.
    if (::unlink(encoded(m_journalPath).constData()) != 0 && errno != ENOENT)
        qCWarning(lcState) << "cannot delete the state journal at sign-out:" << qt_error_string(errno);
}

} // namespace quillmoor
