#pragma once

#include "Core/AccountInfo.h"
#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Core/Op.h"
#include "Core/Profile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

namespace quillmoor {

class JsonReader;
class JsonWriter;

// Everything the app keeps between runs: one consistent snapshot, written whole on every save.
// The entries and the queue belong to the user of `profile` (to whoever signs in, while there is
// no profile yet).
struct PersistedState {
    // The changes an account left waiting when another account signed in on this computer. They
    // are sent only under that account's own sign-in, when it signs in again.
    struct SetAside {
        Profile owner;
        QList<LocalEntry> entries; // those its queue refers to, and those the server never took
        QList<Op> queue;

        bool operator==(const SetAside&) const = default;
    };

    std::optional<Profile> profile;
    std::optional<AccountInfo> account;
    Catalog catalog;
    QList<LocalEntry> entries;
    QList<Op> queue;
    QDateTime savedAt; // written on every save, read by nothing
    QList<SetAside> setAside = {}; // at most one per user
    // The mark of the sign-in whose user the service has not named yet: the changes made under it
    // carry it (Op::signIn) and are that user's once named, also after a restart.
    std::optional<QString> unnamedSignIn = std::nullopt;

    // The state file's form: compact JSON, field names as keys, absent optionals left out,
    // instants in whole seconds. `journal` names the journal of changes that continues this
    // snapshot (FileStateStore); readers that know no journal ignore it.
    QByteArray toJson(std::optional<qint64> journal = std::nullopt) const;
    // Strict: any missing or mistyped part anywhere throws JsonError; unknown keys are ignored.
    // `journal`, when given, receives the snapshot's journal, absent in files written without one.
    static PersistedState fromJson(const QByteArray& json, std::optional<qint64>* journal = nullptr);

    // One entry in the file's form, for the journal's records of changed entries.
    static void writeEntry(JsonWriter& json, const LocalEntry& entry);
    static LocalEntry entryFromJson(const JsonReader& json); // throws JsonError

    bool operator==(const PersistedState&) const = default;
};

} // namespace quillmoor
