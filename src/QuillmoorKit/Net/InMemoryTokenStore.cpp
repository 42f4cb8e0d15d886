/*
 * Keeps one optional credentials value behind a mutex. Save replaces the value and counts the
 * call, clear empties it without counting, and load hands back a copy of the current value.
 */
#include "Net/InMemoryTokenStore.h"

namespace quillmoor {

InMemoryTokenStore::InMemoryTokenStore(std::optional<Credentials> stored)
    : m_stored(std::move(stored))
{
}

QCoro::Task<std::optional<Credentials>> InMemoryTokenStore::load()
{
    // Goes through stored(), so the read takes the same lock as save and clear.
    co_return stored();
}

QCoro::Task<void> InMemoryTokenStore::save(Credentials credentials)
{
    const std::lock_guard lock(m_mutex);
    m_stored = std::move(credentials);
    ++m_saves;
    co_return;
}

QCoro::Task<void> InMemoryTokenStore::clear()
{
    const std::lock_guard lock(m_mutex);
    m_stored.reset();
    co_return;
}

std::optional<Credentials> InMemoryTokenStore::stored() const
{
    const std::lock_guard lock(m_mutex);
    return m_stored;
}

int InMemoryTokenStore::saves() const
{
    const std::lock_guard lock(m_mutex);
    return m_saves;
}

} // namespace quillmoor
