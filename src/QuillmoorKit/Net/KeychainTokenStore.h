#pragma once

#include "Net/KeychainBackend.h"
#include "Net/TokenStore.h"

#include <memory>

namespace quillmoor {

// The production token store: one item of the user's keyring, named by `service` and `account`,
// holding the credentials' JSON. A refused write fails with "The keyring refused to save your
// sign-in (%d)." and the backend's status.
class KeychainTokenStore final : public TokenStore {
public:
    // The application's reverse-DNS identifier, the service of its item.
    static constexpr const char* applicationService = "app.quillmoor.Quillmoor";
    // The name a keyring manager shows for the item; items are found by service and account.
    static constexpr const char* label = "Quillmoor";

    KeychainTokenStore(QString service, QString account, std::shared_ptr<KeychainBackend> backend);

    const QString& service() const { return m_service; }
    const QString& account() const { return m_account; }

    // An item that is missing, unreadable or not the credentials' JSON loads as none and is left in place.
    QCoro::Task<std::optional<Credentials>> load() override;
    // Updates the item in place; only when it does not exist yet is a new one added, with the label.
    QCoro::Task<void> save(Credentials credentials) override;
    QCoro::Task<void> clear() override;

private:
    QString m_service;
    QString m_account;
    std::shared_ptr<KeychainBackend> m_backend;
};

} // namespace quillmoor
