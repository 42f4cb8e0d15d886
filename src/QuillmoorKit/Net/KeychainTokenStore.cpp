/*
 * Keeps credentials as their JSON in one keyring item, reached only through the backend. Any read
 * failure or bad content loads as no credentials. A save updates the item in place first and adds
 * it only when it is absent, and a refusal becomes an AuthError.
 */
#include "Net/KeychainTokenStore.h"

#include "Core/JsonReader.h"
#include "Core/KitBundleToken.h"
#include "Net/AuthError.h"

namespace quillmoor {

KeychainTokenStore::KeychainTokenStore(QString service, QString account, std::shared_ptr<KeychainBackend> backend)
    : m_service(std::move(service))
    , m_account(std::move(account))
    , m_backend(std::move(backend))
{
}

// The coroutines below copy the store's fields first: the store may go while the keyring works.

QCoro::Task<std::optional<Credentials>> KeychainTokenStore::load()
{
    const std::shared_ptr<KeychainBackend> backend = m_backend;
    const KeychainBackend::ReadResult item = co_await backend->read(m_service, m_account);
    // Every failing status counts as nothing stored, not just itemNotFound.
    if (item.status != KeychainBackend::success)
        co_return std::nullopt;
    try {
        // Content that is not the credentials' JSON is left in the keyring; the next save's update
        // overwrites it.
        co_return Credentials::fromJson(item.data);
    } catch (const JsonError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> KeychainTokenStore::save(Credentials credentials)
{
    const std::shared_ptr<KeychainBackend> backend = m_backend;
    const QString service = m_service;
    const QString account = m_account;
    const QByteArray data = credentials.toJson();

    // Update comes first, so an existing item is rewritten rather than duplicated.
    int status = co_await backend->update(service, account, data);
    // Only a missing item falls back to add; after that, add's status is the one checked.
    if (status == KeychainBackend::itemNotFound)
        status = co_await backend->add(service, account, data, QString::fromLatin1(label));
    if (status != KeychainBackend::success) {
        // The status from update or add fills the %d of the message.
        throw AuthError::failed(KitBundleToken::fill(
            KitBundleToken::text("The keyring refused to save your sign-in (%d).",
                "The system's password store refused to keep the sign-in; the number is its error code."),
            { status }));
    }
}

QCoro::Task<void> KeychainTokenStore::clear()
{
    const std::shared_ptr<KeychainBackend> backend = m_backend;
    // Remove reports no status, so nothing here checks whether an item existed.
    co_await backend->remove(m_service, m_account);
}

} // namespace quillmoor
