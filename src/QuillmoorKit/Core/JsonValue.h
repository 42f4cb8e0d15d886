#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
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
    using Object = std::vector<std::pair<QString, JsonValue>>; // names and values, in document order
    class Member;
    using Members = std::span<const Member>;

    JsonValue() = default;
    explicit JsonValue(bool value)
        : m_value(value)
    {
    }
    explicit JsonValue(qint64 value)
        : m_value(value)
    {
    }
    explicit JsonValue(double value)
        : m_value(value)
    {
    }
    explicit JsonValue(QString value)
        : m_value(std::move(value))
    {
    }
    explicit JsonValue(Array value)
        : m_value(std::make_shared<const Array>(std::move(value)))
    {
    }
    explicit JsonValue(Object value)
        : JsonValue(takingMembers(value))
    {
    }
    // An object of `members`, which are moved from.
    static JsonValue takingMembers(std::span<Object::value_type> members);

    // A spelling of member names, such as a reader's field names for the keys a service writes.
    using NameConversion = QString (*)(const QString& name);

    // Strict RFC 8259 reading of UTF-8 bytes; throws JsonError (Core/JsonReader.h) on anything else,
    // including trailing bytes, invalid UTF-8 and nesting deeper than 512 levels. A number without
    // fraction or exponent that fits in 64 bits is an Integer; every other number a Double.
    //
    // With `convertName`, every member name is kept as converted: each distinct name of the document
    // is converted once, however many records repeat it. Where names of one object convert to one,
    // they are a repeated name, except that those the conversion leaves as written come after the
    // converted ones, so that a lookup (which takes the last) finds them wherever they stand.
    static JsonValue parse(QByteArrayView utf8, NameConversion convertName = nullptr);

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Valid only for the matching type.
    bool boolValue() const { return std::get<bool>(m_value); }
    qint64 integerValue() const { return std::get<qint64>(m_value); }
    double doubleValue() const { return std::get<double>(m_value); }
    const QString& stringValue() const { return std::get<QString>(m_value); }
    const Array& arrayValue() const { return *std::get<std::shared_ptr<const Array>>(m_value); }
    Members objectValue() const;

    // The member of an object named `key` (the last one when a key repeats), or null.
    const JsonValue* member(QStringView key) const;
    // The same, trying first the member at `next` and leaving `next` just after the one found:
    // the fields of a record are mostly read in the order they were written.
    const JsonValue* member(QStringView key, std::size_t& next) const;

private:
    class Arena;
    class Parser;
    struct ParsedMember; // a member of an object still being read

    // The members of an object, shared by its copies. One block holds them with their count of
    // owners: a document has thousands of objects, and a vector behind a shared pointer took two.
    // A parsed document's blocks lie in its arena, freed in a few large pieces with the last of them.
    class ObjectMembers {
    public:
        ObjectMembers() = default;
        ObjectMembers(const ObjectMembers& other) noexcept
            : m_block(other.m_block)
        {
            if (m_block)
                m_block->owners.fetch_add(1, std::memory_order_relaxed);
        }
        ObjectMembers(ObjectMembers&& other) noexcept
            : m_block(std::exchange(other.m_block, nullptr))
        {
        }
        ObjectMembers& operator=(ObjectMembers other) noexcept
        {
            std::swap(m_block, other.m_block);
            return *this;
        }
        ~ObjectMembers()
        {
            if (m_block)
                release();
        }

        // Members of a parsed document, whose names `arena` keeps; it holds the block (and is kept
        // until the block goes). The values are moved from.
        static ObjectMembers parsed(std::span<ParsedMember> members, bool distinctKeys, Arena& arena);
        // Members that keep their names in the block, beside them.
        static ObjectMembers owning(std::span<Object::value_type> members);
        Members members() const;
        bool distinctKeys() const { return m_block && m_block->distinctKeys; }

    private:
        struct Block {
            std::atomic<std::size_t> owners;
            Arena* arena; // none for a block of its own
            std::uint32_t count;
            bool distinctKeys;
        };
        // The members are placed right after the block; the names of a block of its own after them.
        static Member* first(Block* block);
        static QString* ownNames(Block* block);
        static Block* allocate(std::size_t count, std::size_t bytesPerMember, bool distinctKeys, Arena* arena);
        void release();

        Block* m_block = nullptr;
    };

    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Array>, ObjectMembers> m_value;
};

// A member of an object. A parsed document keeps each name once, however many of its records
// repeat it; a copy of name() is a string of its own, which outlives the document like any other.
// A member is never copied out of its object: it refers to its name where the object keeps it.
class JsonValue::Member {
public:
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

    const QString& name() const { return *m_name; }
    const JsonValue& value() const { return m_value; }

private:
    friend class JsonValue;
    Member(const QString& name, JsonValue value)
        : m_name(&name)
        , m_value(std::move(value))
    {
    }

    const QString* m_name; // kept by the object's document, or by the object's own block
    JsonValue m_value;
};

inline JsonValue::Member* JsonValue::ObjectMembers::first(Block* block)
{
    return std::launder(reinterpret_cast<Member*>(block + 1));
}

inline JsonValue::Members JsonValue::ObjectMembers::members() const
{
    return m_block ? Members(first(m_block), m_block->count) : Members();
}

inline JsonValue::Members JsonValue::objectValue() const
{
    return std::get<ObjectMembers>(m_value).members();
}

} // namespace quillmoor
