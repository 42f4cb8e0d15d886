#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quillmoor {

class JsonReader;
class JsonWriter;

// A field of an entry that an update sends, in its current local value.
enum class EntryField { Project, Task, Date, Notes, Hours };

QString rawValue(EntryField field);
std::optional<EntryField> entryFieldFromRaw(QStringView raw);

// What a queued operation does to its entry on the server.
struct OpAction {
    struct Create {
        QString key; // the entry's local key
        bool running = false;
        bool operator==(const Create&) const = default;
    };
    struct Update {
        QList<EntryField> fields;
        bool operator==(const Update&) const = default;
    };
    struct Delete {
        bool operator==(const Delete&) const = default;
    };
    struct Restart {
        bool operator==(const Restart&) const = default;
    };
    struct Stop {
        bool operator==(const Stop&) const = default;
    };

    std::variant<Create, Update, Delete, Restart, Stop> value;

    static OpAction create(QString key, bool running) { return { Create { std::move(key), running } }; }
    static OpAction update(QList<EntryField> fields) { return { Update { std::move(fields) } }; }
    static OpAction remove() { return { Delete {} }; }
    static OpAction restart() { return { Restart {} }; }
    static OpAction stop() { return { Stop {} }; }

    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }

    // Saved form: an object with one member named after the case ("create", "update", "delete",
    // "restart", "stop") holding the case's values.
    void write(JsonWriter& json) const;
    static OpAction fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const OpAction&) const = default;
};

// The values a create sent, by which the entry it made is recognised when its answer never came.
struct SentEntry {
    qint64 projectId = 0;
    qint64 taskId = 0;
    QString spentDate;
    QString notes;
    std::optional<qint64> seconds; // the time logged; absent when the create started a timer

    bool operator==(const SentEntry&) const = default;
};

// What went out for an operation. The wire has no idempotency key, so a write whose answer never
// came back may have been carried out all the same: it is checked against the service before it
// goes out again.
struct OpSent {
    // When the first attempt whose answer never came went out: nothing the service made earlier is
    // its work (an attempt that was answered made nothing).
    QDateTime firstAt;
    bool unanswered = false; // the last attempt went out and no answer to it came back
    std::optional<SentEntry> entry; // a create's values as its last attempt sent them
    // When the last attempt went out: the service made nothing for it after that attempt's deadline.
    // Absent in state files written before it was kept: the first attempt's time stands for it.
    std::optional<QDateTime> lastAt = std::nullopt;

    QDateTime lastSentAt() const { return lastAt.value_or(firstAt); }

    bool operator==(const OpSent&) const = default;
};

// One queued change of an entry.
struct Op {
    QString id; // a UUID text; every rule addressing one operation matches on it
    qint64 entryId = 0; // the entry's id, negative while the server has not created it
    OpAction action;
    qint64 attempts = 0; // failed attempts so far
    QDateTime notBefore; // earliest time it may be sent
    QDateTime createdAt;
    bool inflight = false;
    // The sign-in it was queued under while the service had not yet named that sign-in's user;
    // absent otherwise, and in state files written before it existed.
    std::optional<QString> signIn = std::nullopt;
    // Absent until an attempt goes out; saved before each attempt does, so that one a kill cut
    // short is checked too.
    std::optional<OpSent> sent = std::nullopt;

    // Whether the service may hold what the operation's last attempt sent without its answer
    // having come back.
    bool isUnanswered() const { return sent && sent->unanswered; }

    // A new operation: new id, no attempts, due now.
    static Op make(qint64 entryId, OpAction action, const QDateTime& now);

    // Saved form, instants in whole seconds.
    void write(JsonWriter& json) const;
    static Op fromJson(const JsonReader& reader); // throws JsonError

    bool operator==(const Op&) const = default;
};

} // namespace quillmoor
