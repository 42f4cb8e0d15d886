/*
 * Reads typed fields from one parsed JSON object and throws JsonError, naming where in the
 * document, on the first field that is missing or has the wrong shape. Each getter finds its value
 * through the header's inline required or optional lookups, then hands it to one of the read
 * helpers here, which check the type. Paths are built as text only on failure: a Where gives the
 * field's position, and a chain of shared Step nodes links each nested reader to its parent.
 */
#include "Core/JsonReader.h"

#include <QJsonDocument>

namespace quillmoor {

namespace {

using Type = JsonValue::Type;

// Where a value sits, spelled out only when reading it fails: paths are built for errors, not for
// every successful read.
struct Where {
    // Both are references, so a Where must not outlive the call that made it; an index of -1 means
    // the value is not an array element.
    const JsonReader& parent;
    const QString& key;
    qint64 index = -1;

    // A reader at "$.entries[3]" with key "tags" and index 2 yields "$.entries[3].tags[2]".
    QString text() const
    {
        QString path = parent.pathOf(key);
        if (index >= 0)
            path += u'[' + QString::number(index) + u']';
        return path;
    }
};

// Both overloads end in a throw; the message reads "path: expected what", for example "$.id:
// expected a whole number".
[[noreturn]] void fail(const QString& path, const QString& expected)
{
    throw JsonError(QStringLiteral("%1: expected %2").arg(path, expected));
}

[[noreturn]] void fail(const Where& where, const QString& expected)
{
    fail(where.text(), expected);
}

const QString& readString(const JsonValue& value, const Where& path)
{
    if (value.type() != Type::String)
        fail(path, QStringLiteral("a string"));
    return value.stringValue();
}

qint64 readInteger(const JsonValue& value, const Where& path)
{
    // The parser keeps every number written without fraction or exponent that fits in 64 bits as
    // an integer; anything else (1.5, 1e3, 2^64) is no integer field.
    if (value.type() != Type::Integer)
        fail(path, QStringLiteral("a whole number"));
    return value.integerValue();
}

// An integer is widened to double, so 3 reads as 3.0; a double is returned as the parser kept it.
double readNumber(const JsonValue& value, const Where& path)
{
    if (value.type() == Type::Integer)
        return double(value.integerValue());
    if (value.type() != Type::Double)
        fail(path, QStringLiteral("a number"));
    return value.doubleValue();
}

bool readBoolean(const JsonValue& value, const Where& path)
{
    if (value.type() != Type::Bool)
        fail(path, QStringLiteral("true or false"));
    return value.boolValue();
}

// The string check comes first, so a number in a date field reports "expected a string" rather
// than the date-time message.
QDateTime readInstant(const JsonValue& value, const Where& path, Iso8601::Fraction fraction)
{
    const auto instant = Iso8601::parse(readString(value, path), fraction);
    if (!instant)
        fail(path, QStringLiteral("an ISO 8601 date-time"));
    return *instant;
}

const JsonValue::Array& readArray(const JsonValue& value, const Where& path)
{
    if (value.type() != Type::Array)
        fail(path, QStringLiteral("an array"));
    return value.arrayValue();
}

} // namespace

JsonError::JsonError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

// The root Step has no parent, and its key holds the whole root path, "$" unless the caller gives
// another.
JsonReader::JsonReader(JsonValue object, QString path)
    : JsonReader(std::move(object), Step { nullptr, std::move(path), -1 })
{
}

// Every reader, nested ones included, refuses a value that is not an object, naming its own path.
JsonReader::JsonReader(JsonValue object, Step step)
    : m_object(std::move(object))
    , m_step(std::move(step))
{
    if (m_object.type() != Type::Object)
        fail(this->path(), QStringLiteral("an object"));
}

// Trace of "__is_locked_": first is 2, last is 10, the middle is "is_locked", and the result is
// "__" + "isLocked" + "_".
QString JsonReader::convertFromSnakeCase(const QString& key)
{
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    // An empty key or one made only of underscores stays as it is; this check also keeps the
    // backward scan below within the key.
    if (first == key.size())
        return key;
    qsizetype last = key.size() - 1;
    while (key[last] == u'_')
        --last;

    const QStringView middle = QStringView(key).mid(first, last - first + 1);
    // A key without an inner underscore is returned unchanged, case included, so "isLocked" stays
    // as written.
    if (!middle.contains(u'_'))
        return key;

    QString out = key.left(first);
    bool firstWord = true;
    // Empty parts are skipped, so "a__b" becomes "aB".
    for (const QStringView word : middle.split(u'_', Qt::SkipEmptyParts)) {
        if (firstWord) {
            // The first word is lower-cased entirely: "IS_LOCKED" becomes "isLocked".
            out += word.toString().toLower();
            firstWord = false;
            continue;
        }
        // The first letter is a whole code point, so a letter outside the BMP is capitalized too.
        const qsizetype head = word.first().isHighSurrogate() && word.size() > 1 ? 2 : 1;
        out += word.first(head).toString().toUpper() + word.sliced(head).toString().toLower();
    }
    return out + key.sliced(last + 1);
}

// Recurses to the root first, then appends ".key" and any "[index]", so the path is read from the
// root down.
QString JsonReader::Step::text() const
{
    QString path = parent ? parent->text() + u'.' + key : key;
    if (index >= 0)
        path += u'[' + QString::number(index) + u']';
    return path;
}

// Copies this reader's Step into a shared node that children point to; nestedList makes one node
// for all of its elements.
std::shared_ptr<const JsonReader::Step> JsonReader::step() const
{
    return std::make_shared<const Step>(m_step);
}

// The constructor checks the type, so an element that is not an object throws with a path such as
// "$.entries[3]: expected an object".
JsonReader JsonReader::child(
    const JsonValue& object, std::shared_ptr<const Step> parent, const QString& key, qint64 index) const
{
    return JsonReader(object, Step { std::move(parent), key, index });
}

// Goes through compact JSON bytes and the same parser; names are kept as written.
JsonReader::JsonReader(const QJsonObject& object)
    : JsonReader(JsonValue::parse(QJsonDocument(object).toJson(QJsonDocument::Compact)))
{
}

JsonReader JsonReader::fromBytes(QByteArrayView json, Keys keys)
{
    // Two keys may name one field ("isLocked" and "is_locked"): the parse puts the one already
    // spelled like the field last, and lookups take the last.
    return JsonReader(JsonValue::parse(json, keys == Keys::FromSnakeCase ? &convertFromSnakeCase : nullptr));
}

// Goes through optional, so a null member counts as absent here while has counts it as present.
bool JsonReader::contains(const QString& key) const
{
    return optional(key) != nullptr;
}

QStringList JsonReader::keys() const
{
    QStringList names;
    for (const JsonValue::Member& member : m_object.objectValue())
        names.append(member.name());
    return names;
}

QString JsonReader::path() const
{
    return m_step.text();
}

QString JsonReader::pathOf(const QString& key) const
{
    return path() + u'.' + key;
}

// Used for both an absent key and a null value, since required finds neither through optional.
void JsonReader::missing(const QString& key) const
{
    throw JsonError(QStringLiteral("%1: missing").arg(pathOf(key)));
}

// Missing or null throws "missing"; a value of another type throws "expected a string".
QString JsonReader::string(const QString& key) const
{
    return readString(required(key), Where { *this, key });
}

// Each optional getter returns nothing for absent or null, and throws exactly as its required form
// does for a value of another type.
std::optional<QString> JsonReader::optionalString(const QString& key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return readString(*value, Where { *this, key });
}

qint64 JsonReader::integer(const QString& key) const
{
    return readInteger(required(key), Where { *this, key });
}

std::optional<qint64> JsonReader::optionalInteger(const QString& key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return readInteger(*value, Where { *this, key });
}

double JsonReader::number(const QString& key) const
{
    return readNumber(required(key), Where { *this, key });
}

std::optional<double> JsonReader::optionalNumber(const QString& key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return readNumber(*value, Where { *this, key });
}

bool JsonReader::boolean(const QString& key) const
{
    return readBoolean(required(key), Where { *this, key });
}

std::optional<bool> JsonReader::optionalBoolean(const QString& key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return readBoolean(*value, Where { *this, key });
}

QDateTime JsonReader::instant(const QString& key, Iso8601::Fraction fraction) const
{
    return readInstant(required(key), Where { *this, key }, fraction);
}

std::optional<QDateTime> JsonReader::optionalInstant(const QString& key, Iso8601::Fraction fraction) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return readInstant(*value, Where { *this, key }, fraction);
}

// Passes this reader's Step as the parent, so errors inside the nested reader show its full path,
// such as "$.client.id".
JsonReader JsonReader::nested(const QString& key) const
{
    return child(required(key), step(), key, -1);
}

std::optional<JsonReader> JsonReader::optionalNested(const QString& key) const
{
    const JsonValue* value = optional(key);
    if (!value)
        return std::nullopt;
    return child(*value, step(), key, -1);
}

// A value that is not an array fails at "$.key"; each element gets its position, so failures read
// "$.key[i]".
QList<JsonReader> JsonReader::nestedList(const QString& key) const
{
    const Where path { *this, key };
    const JsonValue::Array& array = readArray(required(key), path);
    QList<JsonReader> out;
    out.reserve(qsizetype(array.size()));
    const std::shared_ptr<const Step> here = step();
    for (std::size_t i = 0; i < array.size(); ++i)
        out.append(child(array[i], here, key, qint64(i)));
    return out;
}

// Each element is checked in order, and the first that is not a string, null included, fails with
// its position, such as "$.tags[2]: expected a string".
QStringList JsonReader::stringList(const QString& key) const
{
    const Where path { *this, key };
    const JsonValue::Array& array = readArray(required(key), path);
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (array[i].type() != Type::String)
            fail(Where { *this, key, qint64(i) }, QStringLiteral("a string"));
        out.append(array[i].stringValue());
    }
    return out;
}

// Elements must be parsed integers: 1.0 or 1e3 fails at its position, as in a single integer
// field.
QList<qint64> JsonReader::integerList(const QString& key) const
{
    const Where path { *this, key };
    const JsonValue::Array& array = readArray(required(key), path);
    QList<qint64> out;
    out.reserve(qsizetype(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (array[i].type() != Type::Integer)
            fail(Where { *this, key, qint64(i) }, QStringLiteral("a whole number"));
        out.append(array[i].integerValue());
    }
    return out;
}

} // namespace quillmoor
