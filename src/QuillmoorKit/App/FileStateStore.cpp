#include "App/FileStateStore.h"

#include "Core/JsonReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quillmoor {

std::unique_ptr<FileStateStore> FileStateStore::standard(Clock clock)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return nullptr;
    const QString folder = base + QStringLiteral("/Quillmoor");
    QDir().mkpath(folder); // a failure shows at the first save, which ignores it
    return std::make_unique<FileStateStore>(folder + QStringLiteral("/state.json"), std::move(clock));
}

FileStateStore::FileStateStore(QString path, Clock clock)
    : m_path(std::move(path))
    , m_clock(std::move(clock))
{
}

std::optional<PersistedState> FileStateStore::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Something is there that cannot be opened (no permission, a folder): kept aside too, so
        // that the next save does not replace what it may hold.
        if (QFileInfo::exists(m_path))
            moveAside();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    if (readFailed) {
        moveAside();
        return std::nullopt;
    }
    try {
        return PersistedState::fromJson(bytes);
    } catch (const JsonError&) {
        moveAside();
        return std::nullopt;
    }
}

void FileStateStore::moveAside()
{
    const QFileInfo info(m_path);
    const QString stamp = m_clock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + stamp);
    QString target = stem + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n) + QStringLiteral(".json");
    QFile::rename(m_path, target);
}

void FileStateStore::save(const PersistedState& state)
{
    const QByteArray bytes = state.toJson();
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return;
    }
    file.commit(); // on failure the previous file stays as it was
}

void FileStateStore::clear()
{
    QFile::remove(m_path);
}

} // namespace quillmoor
