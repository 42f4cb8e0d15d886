/*
 * Keeps the client id as text under one settings key. Each load, save or clear opens a fresh
 * QSettings: the app's own settings, or an INI file when a path was given.
 */
#include "Desktop/DefaultsClientIdStore.h"

namespace quillmoor {

DefaultsClientIdStore::DefaultsClientIdStore(QString key)
    : m_key(std::move(key))
{
}

DefaultsClientIdStore::DefaultsClientIdStore(QString key, QString settingsFile)
    : m_key(std::move(key))
    , m_settingsFile(std::move(settingsFile))
{
}

std::unique_ptr<QSettings> DefaultsClientIdStore::settings() const
{
    if (m_settingsFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Quillmoor"), QStringLiteral("Quillmoor"));
    return std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
}

std::optional<QString> DefaultsClientIdStore::load() const
{
    const QVariant value = settings()->value(m_key);
    // Only a text counts; anything else someone put under the key is as good as nothing.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void DefaultsClientIdStore::save(const QString& clientId)
{
    // The temporary QSettings writes the change back when it is destroyed at the end of this
    // statement.
    settings()->setValue(m_key, clientId);
}

void DefaultsClientIdStore::clear()
{
    settings()->remove(m_key);
}

} // namespace quillmoor
