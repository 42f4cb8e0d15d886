#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace quillmoor {

// A parsed JSON document: a small immutable tree. Our own, because the state file is read on
// every start and written on every change, and Qt's JSON classes are several times slower at both.
class JsonValue {
public:
    enum class Type { Null, Bool, Integer, Double, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<QString, JsonValue>;
    using Object = std::vector<Member>; // in document order

    JsonValue() = default;
    explicit JsonValue(bool value) : m_value(value) {}
    explicit JsonValue(qint64 value) : m_value(value) {}
    explicit JsonValue(double value) : m_value(value) {}
    explicit JsonValue(QString value) : m_value(std::move(value)) {}
    explicit JsonValue(Array value) : m_value(std::make_shared<const Array>(std::move(value))) {}
    explicit JsonValue(Object value) : m_value(std::make_shared<const Object>(std::move(value))) {}

    // Strict RFC 8259 reading of UTF-8 bytes; throws JsonError (Core/JsonReader.h) on anything else,
    // including trailing bytes, invalid UTF-8 and nesting deeper than 512 levels. A number without
    // fraction or exponent that fits in 64 bits is an Integer; every other number a Double.
    static JsonValue parse(QByteArrayView utf8);

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Valid only for the matching type.
    bool boolValue() const { return std::get<bool>(m_value); }
    qint64 integerValue() const { return std::get<qint64>(m_value); }
    double doubleValue() const { return std::get<double>(m_value); }
    const QString& stringValue() const { return std::get<QString>(m_value); }
    const Array& arrayValue() const { return *std::get<std::shared_ptr<const Array>>(m_value); }
    const Object& objectValue() const { return *std::get<std::shared_ptr<const Object>>(m_value); }

    // The member of an object named `key` (the last one when a key repeats), or null.
    const JsonValue* member(QStringView key) const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Array>, std::shared_ptr<const Object>> m_value;
};

} // namespace quillmoor
