#pragma once

#include <QString>

#include <optional>

namespace quillmoor {

// Where the client id of the app's OAuth registration is kept across runs and sign-ins.
class ClientIdStore {
public:
    virtual ~ClientIdStore() = default;

    virtual std::optional<QString> load() const = 0;
    virtual void save(const QString& clientId) = 0;
    virtual void clear() = 0;
};

} // namespace quillmoor
