#pragma once

#include "Net/Credentials.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace quillmoor {

// Where the credentials outlive a run of the app. The secret store answers asynchronously, so every
// operation is a task; only `save` fails (AuthError::failed with a sentence).
class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The stored credentials, or none when there are none or they cannot be read.
    virtual QCoro::Task<std::optional<Credentials>> load() = 0;
    // Replaces whatever was stored.
    virtual QCoro::Task<void> save(Credentials credentials) = 0;
    // Removes the stored credentials, if any; reports nothing.
    virtual QCoro::Task<void> clear() = 0;
};

} // namespace quillmoor
