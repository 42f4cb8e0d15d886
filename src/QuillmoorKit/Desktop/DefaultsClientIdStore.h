#pragma once

#include "Net/ClientIdStore.h"

#include <QSettings>

#include <memory>

namespace quillmoor {

// The client id in the user's settings under `key` ("oauth.clientId"). Writes report nothing.
class DefaultsClientIdStore final : public ClientIdStore {
public:
    static constexpr const char* defaultKey = "oauth.clientId";

    // The app's own settings (organization and application "Quillmoor").
    explicit DefaultsClientIdStore(QString key = QString::fromLatin1(defaultKey));
    // The settings in the INI file at `settingsFile` (tests, never the user's own settings).
    DefaultsClientIdStore(QString key, QString settingsFile);

    const QString& key() const { return m_key; }

    std::optional<QString> load() const override;
    void save(const QString& clientId) override;
    void clear() override;

private:
    std::unique_ptr<QSettings> settings() const;

    QString m_key;
    QString m_settingsFile; // empty: the app's own settings
};

} // namespace quillmoor
