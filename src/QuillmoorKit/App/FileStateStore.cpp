#include "App/FileStateStore.h"

#include "App/Logging.h"
#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmoor {

namespace {

constexpr QFileDevice::Permissions userOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions userOnlyFolder = userOnlyFile | QFileDevice::ExeOwner;

// The rename is durable only once the folder's entry is on disk too.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcState) << "cannot open the state folder to flush it:" << std::strerror(errno);
        return;
    }
    if (::fsync(fd) != 0)
        qCWarning(lcState) << "cannot flush the state folder:" << std::strerror(errno);
    ::close(fd);
}

// QSaveFile's temporary name: the file's name, a dot and six letters or digits.
bool isLeftover(const QString& name, const QString& fileName)
{
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName + u'.'))
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const QChar c = name[i];
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size, qint64 at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, std::size_t(size), off_t(at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
        at += written;
    }
    return true;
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

FileContents readWhole(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Something that cannot be opened (no permission, a folder) is a failure, not an absence.
        if (!QFileInfo::exists(path))
            return { {}, true, nullptr };
        return { {}, false, "cannot be opened" };
    }
    if (file.size() > maxBytes)
        return { {}, false, "is far too large" };
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return { {}, false, "cannot be read" };
    return { std::move(bytes), false, nullptr };
}

QString journalPathOf(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".journal"));
}

} // namespace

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
    // A normal quit leaves the whole state in the file: a quick start, and older versions read it all.
    if (m_saved && m_linesWritten)
        compact(*m_saved);
    closeJournal();
}

std::optional<PersistedState> FileStateStore::load()
{
    closeJournal();
    m_saved.reset();
    m_linesWritten = false;
    removeLeftovers();
    const auto unreadable = [this](const char* cause) {
        moveAside(m_path, "state file", cause);
        // Its lines change nothing without it, but may hold the last changes: kept beside it.
        if (QFileInfo::exists(m_journalPath))
            moveAside(m_journalPath, "state journal", "belongs to a state file set aside");
        return std::nullopt;
    };
    const FileContents file = readWhole(m_path, maxBytes);
    if (file.missing) {
        // What a sign-out's clearing left when a kill stopped it between the two files.
        if (QFile::remove(m_journalPath))
            qCWarning(lcState) << "removed a state journal without its state file";
        return std::nullopt;
    }
    // Kept aside, so that the next save does not replace what it may hold.
    if (file.failure)
        return unreadable(file.failure);
    PersistedState state;
    std::optional<qint64> generation;
    try {
        state = PersistedState::fromJson(file.bytes, &generation);
    } catch (const JsonError&) {
        return unreadable("is no saved state");
    }
    // A file an older version wrote names no journal: whatever journal lies beside it is older.
    if (generation) {
        m_generation = *generation;
        replayJournal(state);
    }
    m_saved = state;
    return state;
}

void FileStateStore::replayJournal(PersistedState& state)
{
    const FileContents file = readWhole(m_journalPath, maxBytes);
    if (file.missing)
        return;
    if (file.failure) {
        moveAside(m_journalPath, "state journal", file.failure);
        return;
    }
    const QByteArrayView all(file.bytes);
    const qsizetype headerEnd = all.indexOf('\n');
    if (headerEnd < 0 || StateJournal::generationOf(all.first(headerEnd)) != m_generation) {
        // Folded into the file already (a kill came before it was begun anew): the first save
        // begins a new one.
        qCDebug(lcState) << "the state journal does not continue the state file; not read";
        return;
    }
    // Whole lines only: a kill may have cut the last one short before its save returned.
    const qsizetype whole = all.lastIndexOf('\n') + 1;
    qsizetype lines = 0;
    for (qsizetype start = headerEnd + 1; start < whole; ++lines) {
        const qsizetype end = all.indexOf('\n', start);
        try {
            StateJournal::apply(state, all.sliced(start, end - start));
        } catch (const JsonError&) {
            // The changes read so far stand; the first save writes them into the file.
            moveAside(m_journalPath, "state journal", "holds a line that is no change of the state");
            return;
        }
        start = end + 1;
    }
    qCDebug(lcState) << "read" << lines << "changes from the state journal";

    const int fd = ::open(QFile::encodeName(m_journalPath).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        qCWarning(lcState) << "cannot open the state journal to go on with it:" << std::strerror(errno);
        return;
    }
    // The next line goes over what a kill cut short, whose rest, if longer, holds no line break.
    m_journal = fd;
    m_journalBytes = whole;
    m_journalSize = file.bytes.size();
}

void FileStateStore::removeLeftovers() const
{
    const QFileInfo info(m_path);
    QDir folder = info.dir();
    const QString name = info.fileName();
    for (const QString& entry : folder.entryList({ name + QStringLiteral(".*") }, QDir::Files | QDir::Hidden)) {
        if (!isLeftover(entry, name))
            continue;
        if (folder.remove(entry))
            qCWarning(lcState) << "removed a temporary file that an interrupted save left:" << entry;
        else
            qCWarning(lcState) << "cannot remove a temporary file that an interrupted save left:" << entry;
    }
}

void FileStateStore::moveAside(const QString& path, const char* what, const char* cause)
{
    const QFileInfo state(m_path);
    const QString stamp = m_clock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString stem = state.dir().filePath(state.completeBaseName() + QStringLiteral(".unreadable-") + stamp);
    const QString suffix = u'.' + QFileInfo(path).suffix();
    QString target = stem + suffix;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n) + suffix;
    if (QFile::rename(path, target))
        qCWarning(lcState) << "the" << what << cause << "- it is kept as" << target;
    else
        qCWarning(lcState) << "the" << what << cause << "and cannot be kept aside; the next save replaces it";
}

void FileStateStore::save(const PersistedState& state)
{
    if (m_saved && m_journal >= 0) {
        if (std::optional<QByteArray> line = StateJournal::change(*m_saved, state)) {
            line->append('\n');
            if (m_journalBytes + line->size() <= journalLimitBytes && append(*line)) {
                m_saved = state;
                return;
            }
        }
    }
    compact(state);
}

bool FileStateStore::append(const QByteArray& line)
{
    const qint64 end = m_journalBytes + line.size();
    // Zeros ahead of the lines: a flush that changes no size waits for no one else's metadata, which
    // on a busy disk costs more than the line. Line breaks end the lines; zeros hold none.
    bool written = end <= m_journalSize || writeZeros(m_journal, m_journalSize, end + journalGrowthBytes);
    if (written && end > m_journalSize)
        m_journalSize = end + journalGrowthBytes;
    written = written && writeAll(m_journal, line.constData(), line.size(), m_journalBytes);
    if (written && ::fdatasync(m_journal) == 0) {
        m_journalBytes = end;
        m_linesWritten = true;
        return true;
    }
    qCWarning(lcState) << "cannot append to the state journal; writing the state file instead:" << std::strerror(errno);
    // Whatever part of the line went out must not be taken for a line, should the file be read.
    if (::ftruncate(m_journal, m_journalBytes) != 0)
        qCWarning(lcState) << "cannot cut the failed line off the state journal:" << std::strerror(errno);
    closeJournal();
    return false;
}

void FileStateStore::compact(const PersistedState& state)
{
    const qint64 generation = newGeneration();
    const QByteArray bytes = state.toJson(generation);
    if (!writeFile(bytes))
        return; // the file and the journal still hold the last save
    m_saved = state;
    m_generation = generation;
    m_linesWritten = false;
    // Until it is begun anew, the journal names the file before and is not read.
    startJournal();
}

bool FileStateStore::writeFile(const QByteArray& bytes)
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        return false;
    }
    // Set on the new file before it takes the old one's place, so it is never readable by others.
    if (!file.setPermissions(userOnlyFile)) {
        qCWarning(lcState) << "state not saved: cannot make it the user's only:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    // On failure the previous file stays as it was.
    if (!file.commit()) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        return false;
    }
    // Before the journal is emptied: until the new file's entry is on disk, the old one needs it.
    syncFolder(QFileInfo(m_path).absolutePath());
    return true;
}

void FileStateStore::startJournal()
{
    closeJournal();
    const QByteArray path = QFile::encodeName(m_journalPath);
    const bool existed = ::access(path.constData(), F_OK) == 0;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        qCWarning(lcState) << "cannot begin the state journal; every save writes the state file:"
                           << std::strerror(errno);
        return;
    }
    // One an earlier version left readable by others is narrowed before it holds anything.
    const QByteArray header = StateJournal::header(m_generation) + '\n';
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !writeAll(fd, header.constData(), header.size(), 0)
        || ::fdatasync(fd) != 0) {
        qCWarning(lcState) << "cannot begin the state journal; every save writes the state file:"
                           << std::strerror(errno);
        ::close(fd);
        return;
    }
    if (!existed)
        syncFolder(QFileInfo(m_path).absolutePath());
    m_journal = fd;
    m_journalBytes = header.size();
    m_journalSize = header.size();
}

void FileStateStore::closeJournal()
{
    if (m_journal >= 0)
        ::close(m_journal);
    m_journal = -1;
}

void FileStateStore::clear()
{
    closeJournal();
    m_saved.reset();
    m_linesWritten = false;
    if (!QFile::remove(m_path) && QFileInfo::exists(m_path))
        qCWarning(lcState) << "cannot delete the state file at sign-out";
    // After the file: a journal without its file is never read.
    if (!QFile::remove(m_journalPath) && QFileInfo::exists(m_journalPath))
        qCWarning(lcState) << "cannot delete the state journal at sign-out";
}

} // namespace quillmoor
