#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace quillmoor {

// One user's secret store, reduced to what the credential store needs: one item per (service,
// account) that is read, updated in place, added, or removed. Statuses are 0 for success,
// `itemNotFound` when no item exists, and any other number for a refusal.
class KeychainBackend {
public:
    static constexpr int success = 0;
    static constexpr int itemNotFound = -25300;

    struct ReadResult {
        int status = success;
        QByteArray data; // the item's secret when status is success
    };

    virtual ~KeychainBackend() = default;

    virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;
    // Replaces the secret of an existing item; `itemNotFound` when there is none.
    virtual QCoro::Task<int> update(QString service, QString account, QByteArray data) = 0;
    // Makes a new item with `label` as its name in the user's keyring manager.
    virtual QCoro::Task<int> add(QString service, QString account, QByteArray data, QString label) = 0;
    virtual QCoro::Task<void> remove(QString service, QString account) = 0;
};

} // namespace quillmoor
