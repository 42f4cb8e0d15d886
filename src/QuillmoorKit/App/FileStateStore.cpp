#include "App/FileStateStore.h"

#include "App/Logging.h"
#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
    , m_clock(std::move(clock))
{
}

std::optional<PersistedState> FileStateStore::load()
{
    removeLeftovers();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Something is there that cannot be opened (no permission, a folder): kept aside too, so
        // that the next save does not replace what it may hold.
        if (QFileInfo::exists(m_path))
            moveAside("cannot be opened");
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        file.close();
        moveAside("is far too large");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        moveAside("cannot be read");
        return std::nullopt;
    }
    try {
        return PersistedState::fromJson(bytes);
    } catch (const JsonError&) {
        moveAside("is no saved state");
        return std::nullopt;
    }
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

void FileStateStore::moveAside(const char* cause)
{
    const QFileInfo info(m_path);
    const QString stamp = m_clock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + stamp);
    QString target = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n) + QStringLiteral(".json");
    if (QFile::rename(m_path, target))
        qCWarning(lcState) << "the state file" << cause << "- starting empty; it is kept as" << target;
    else
        qCWarning(lcState) << "the state file" << cause << "and cannot be kept aside; the next save replaces it";
}

void FileStateStore::save(const PersistedState& state)
{
    const QByteArray bytes = state.toJson();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        return;
    }
    // Set on the new file before it takes the old one's place, so it is never readable by others.
    if (!file.setPermissions(userOnlyFile)) {
        qCWarning(lcState) << "state not saved: cannot make it the user's only:" << file.errorString();
        file.cancelWriting();
        return;
    }
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        file.cancelWriting();
        return;
    }
    // On failure the previous file stays as it was.
    if (!file.commit()) {
        qCWarning(lcState) << "state not saved:" << file.errorString();
        return;
    }
    syncFolder(QFileInfo(m_path).absolutePath());
}

void FileStateStore::clear()
{
    if (!QFile::remove(m_path) && QFileInfo::exists(m_path))
        qCWarning(lcState) << "cannot delete the state file at sign-out";
}

} // namespace quillmoor
