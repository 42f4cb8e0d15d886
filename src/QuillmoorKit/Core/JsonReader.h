#pragma once

#include "Core/Iso8601.h"
#include "Core/JsonValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmoor {

// A document or field that does not have the expected shape. The whole read fails with it.
class JsonError : public std::runtime_error {
public:
    explicit JsonError(const QString& description);
    QString description() const { return QString::fromUtf8(what()); }
};

// Strict, typed reading of one JSON object. Required fields throw JsonError when missing, null or
// of another type; optional fields read a missing key and null alike as absent, but throw on a
// present value of another type. Unknown keys are ignored. Integers must be whole numbers that fit
// in 64 bits; booleans only true or false.
//
// A key that repeats is not refused: the field takes its last value, as Qt and browsers read it.
class JsonReader {
public:
    // How the document's keys meet the names the caller asks for.
    enum class Keys {
        AsWritten, // exactly (the state file, the key-chain item)
        // Each key converted first, so "spent_date" answers "spentDate" (the service). Keys that
        // name one field are read as a repeated key, except that one spelled like the field
        // ("isLocked") wins over converted ones ("is_locked") wherever it stands. The document is
        // read with its names converted, each distinct one once.
        FromSnakeCase,
    };

    // `object` must be a JSON object; throws JsonError otherwise. Its names are read as they stand.
    explicit JsonReader(JsonValue object, QString path = QStringLiteral("$"));
    // Reads a Qt JSON object (convenient where one is at hand, such as tests).
    explicit JsonReader(const QJsonObject& object);

    // The bytes must hold exactly one JSON object.
    static JsonReader fromBytes(QByteArrayView json, Keys keys = Keys::AsWritten);

    // "is_locked" -> "isLocked": split at underscores, the first word lower-cased, each later word
    // capitalized, joined; leading and trailing underscores stay; a key without one is unchanged.
    static QString convertFromSnakeCase(const QString& key);

    // Present and not null.
    bool contains(const QString& key) const;
    // Present, null or not.
    bool has(QStringView key) const { return m_object.member(key) != nullptr; }
    QStringList keys() const;
    // Where this object sits in the document ("$.entries[3]"), for messages.
    QString path() const;
    QString pathOf(const QString& key) const;

    QString string(const QString& key) const;
    std::optional<QString> optionalString(const QString& key) const;
    qint64 integer(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;
    double number(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    bool boolean(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    QDateTime instant(const QString& key, Iso8601::Fraction fraction) const;
    std::optional<QDateTime> optionalInstant(const QString& key, Iso8601::Fraction fraction) const;
    JsonReader nested(const QString& key) const;
    std::optional<JsonReader> optionalNested(const QString& key) const;
    QList<JsonReader> nestedList(const QString& key) const;
    QStringList stringList(const QString& key) const;
    QList<qint64> integerList(const QString& key) const;

private:
    // The way down to an object, spelled out only when a read fails: a document is read far more
    // often than it is refused, and building every path as text cost more than the reading.
    struct Step {
        std::shared_ptr<const Step> parent; // none at the root
        QString key; // the member name, or the whole root path
        qint64 index = -1; // the position in the member's array, if any
        QString text() const;
    };

    JsonReader(JsonValue object, Step step);

    // In line: every field of every record of the state file is read through them.
    const JsonValue& required(const QString& key) const
    {
        if (const JsonValue* value = optional(key))
            return *value;
        missing(key);
    }
    const JsonValue* optional(const QString& key) const
    {
        const JsonValue* value = m_object.member(key, m_nextMember);
        return value && !value->isNull() ? value : nullptr;
    }
    [[noreturn]] void missing(const QString& key) const;

    JsonReader child(
        const JsonValue& object, std::shared_ptr<const Step> parent, const QString& key, qint64 index) const;
    std::shared_ptr<const Step> step() const;

    JsonValue m_object;
    Step m_step;
    // Where the next field is looked for first: callers read a record's fields in the order it
    // was written, and every field of every record of the state file is looked up.
    mutable std::size_t m_nextMember = 0;
};

} // namespace quillmoor
