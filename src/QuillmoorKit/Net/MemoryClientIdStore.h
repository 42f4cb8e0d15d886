#pragma once

#include "Net/ClientIdStore.h"

#include <mutex>

namespace quillmoor {

// A client-id store that lives as long as its owner, for tests and previews.
class MemoryClientIdStore final : public ClientIdStore {
public:
    explicit MemoryClientIdStore(std::optional<QString> value = std::nullopt)
        : m_value(std::move(value))
    {
    }

    std::optional<QString> load() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }
    void save(const QString& clientId) override
    {
        const std::lock_guard lock(m_mutex);
        m_value = clientId;
    }
    void clear() override
    {
        const std::lock_guard lock(m_mutex);
        m_value.reset();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QString> m_value;
};

} // namespace quillmoor
