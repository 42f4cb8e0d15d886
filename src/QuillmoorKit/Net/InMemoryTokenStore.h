#pragma once

#include "Net/TokenStore.h"

#include <mutex>

namespace quillmoor {

// A token store that lives as long as its owner, for tests and previews. It counts every save.
class InMemoryTokenStore final : public TokenStore {
public:
    explicit InMemoryTokenStore(std::optional<Credentials> stored = std::nullopt);

    QCoro::Task<std::optional<Credentials>> load() override;
    QCoro::Task<void> save(Credentials credentials) override;
    QCoro::Task<void> clear() override;

    std::optional<Credentials> stored() const;
    int saves() const;

private:
    mutable std::mutex m_mutex;
    std::optional<Credentials> m_stored;
    int m_saves = 0;
};

} // namespace quillmoor
