/*
 * Holds keychain items in a hash and answers every call at once, completing each task with
 * co_return. A nonzero refusal field makes update or add return that status without touching any
 * item, while the counters tally every attempt. item and put let a test inspect and seed items
 * directly.
 */
#include "MemoryKeychainBackend.h"

namespace quillmoor::test {

QCoro::Task<KeychainBackend::ReadResult> MemoryKeychainBackend::read(QString service, QString account)
{
    ReadResult result;
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        result.status = itemNotFound;
    else
        result.data = found->data;
    co_return result;
}

QCoro::Task<int> MemoryKeychainBackend::update(QString service, QString account, QByteArray data)
{
    // Counted before the refusal check, so refused attempts count too.
    ++updates;
    if (refuseUpdate != 0)
        co_return refuseUpdate;
    const auto found = m_items.find({ service, account });
    // An update never creates an item; a missing one answers itemNotFound.
    if (found == m_items.end())
        co_return itemNotFound;
    found->data = std::move(data);
    co_return success;
}

QCoro::Task<int> MemoryKeychainBackend::add(QString service, QString account, QByteArray data, QString label)
{
    ++adds;
    if (refuseAdd != 0)
        co_return refuseAdd;
    // Inserting replaces any item already under this key, label included.
    m_items.insert({ service, account }, { std::move(data), std::move(label) });
    co_return success;
}

QCoro::Task<void> MemoryKeychainBackend::remove(QString service, QString account)
{
    // Removing an absent item is a no-op.
    m_items.remove({ service, account });
    co_return;
}

std::optional<MemoryKeychainBackend::Item> MemoryKeychainBackend::item(
    const QString& service, const QString& account) const
{
    const auto found = m_items.constFind({ service, account });
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

// Seeds an item without counting or refusal, for test setup.
void MemoryKeychainBackend::put(const QString& service, const QString& account, Item item)
{
    m_items.insert({ service, account }, std::move(item));
}

} // namespace quillmoor::test
