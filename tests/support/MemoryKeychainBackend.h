#pragma once

#include "Net/KeychainBackend.h"

#include <QHash>
#include <QPair>

#include <optional>

namespace quillmoor::test {

// A keyring in memory that can be told to refuse, for the credential store's and the session's
// tests. Items are keyed by (service, account) and remember the label they were made with.
class MemoryKeychainBackend final : public KeychainBackend {
public:
    struct Item {
        QByteArray data;
        QString label;
    };

    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<int> update(QString service, QString account, QByteArray data) override;
    QCoro::Task<int> add(QString service, QString account, QByteArray data, QString label) override;
    QCoro::Task<void> remove(QString service, QString account) override;

    std::optional<Item> item(const QString& service, const QString& account) const;
    void put(const QString& service, const QString& account, Item item);
    qsizetype count() const { return m_items.size(); }

    // Statuses the next calls answer with instead of doing their work (0: work as usual).
    int refuseUpdate = 0;
    int refuseAdd = 0;
    int updates = 0;
    int adds = 0;

private:
    QHash<QPair<QString, QString>, Item> m_items;
};

} // namespace quillmoor::test
