#pragma once

#include "Net/KeychainBackend.h"

namespace quillmoor {

// The user's keyring through QtKeychain: the Secret Service (GNOME Keyring, KeePassXC…) or KWallet,
// whichever the desktop runs. QtKeychain's fallback to a plain-text settings file stays off: with
// no keyring, writes are refused and nothing is stored. Refusals report QtKeychain's error number.
//
// QtKeychain has no separate add and update, and names an item "<account>@<service>" in the
// keyring manager itself: `update` checks that the item exists and then writes it, and `add`
// writes without looking, ignoring the label.
class QtKeychainBackend final : public KeychainBackend {
public:
    QCoro::Task<ReadResult> read(QString service, QString account) override;
    QCoro::Task<int> update(QString service, QString account, QByteArray data) override;
    QCoro::Task<int> add(QString service, QString account, QByteArray data, QString label) override;
    QCoro::Task<void> remove(QString service, QString account) override;
};

} // namespace quillmoor
