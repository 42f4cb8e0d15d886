#include "Core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace quillmoor {

namespace {

[[noreturn]] void fail(const QString& path, const QString& expected)
{
    throw JsonError(QStringLiteral("%1: expected %2").arg(path, expected));
}

QString readString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        fail(path, QStringLiteral("a string"));
    return value.toString();
}

qint64 readInteger(const QJsonValue& value, const QString& path)
{
    // toInteger() answers the default for a fraction or a value out of the 64-bit range:
    // two different defaults tell that apart from a real value.
    if (!value.isDouble() || value.toInteger(0) != value.toInteger(1))
        fail(path, QStringLiteral("a whole number"));
    return value.toInteger();
}

double readNumber(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        fail(path, QStringLiteral("a number"));
    return value.toDouble();
}

bool readBoolean(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        fail(path, QStringLiteral("true or false"));
    return value.toBool();
}

QDateTime readInstant(const QJsonValue& value, const QString& path, Iso8601::Fraction fraction)
{
    const auto instant = Iso8601::parse(readString(value, path), fraction);
    if (!instant)
        fail(path, QStringLiteral("an ISO 8601 date-time"));
    return *instant;
}

QJsonObject readObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        fail(path, QStringLiteral("an object"));
    return value.toObject();
}

QJsonArray readArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        fail(path, QStringLiteral("an array"));
    return value.toArray();
}

QString indexPath(const QString& path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

} // namespace

JsonError::JsonError(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

JsonReader::JsonReader(QJsonObject object, QString path, Keys keys)
    : m_object(std::move(object))
    , m_path(std::move(path))
    , m_keys(keys)
{
    if (m_keys == Keys::AsWritten)
        return;
    // Two keys may name one field ("isLocked" and "is_locked"): the one already spelled like the
    // field wins, then the first converted one in the object's (sorted) order.
    QJsonObject converted;
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        if (convertFromSnakeCase(it.key()) == it.key())
            converted.insert(it.key(), it.value());
    }
    for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
        const QString field = convertFromSnakeCase(it.key());
        if (!converted.contains(field))
            converted.insert(field, it.value());
    }
    m_object = std::move(converted);
}

QString JsonReader::convertFromSnakeCase(const QString& key)
{
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    if (first == key.size())
        return key;
    qsizetype last = key.size() - 1;
    while (key[last] == u'_')
        --last;

    const QStringView middle = QStringView(key).mid(first, last - first + 1);
    if (!middle.contains(u'_'))
        return key;

    QString out = key.left(first);
    bool firstWord = true;
    for (const QStringView word : middle.split(u'_', Qt::SkipEmptyParts)) {
        if (firstWord) {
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

JsonReader JsonReader::child(const QJsonObject& object, const QString& path) const
{
    return JsonReader(object, path, m_keys);
}

JsonReader JsonReader::fromBytes(const QByteArray& json, Keys keys)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonError(QStringLiteral("$: not JSON (%1)").arg(error.errorString()));
    if (!document.isObject())
        fail(QStringLiteral("$"), QStringLiteral("an object"));
    return JsonReader(document.object(), QStringLiteral("$"), keys);
}

bool JsonReader::contains(const QString& key) const
{
    const auto found = m_object.constFind(key);
    return found != m_object.constEnd() && !found->isNull();
}

QString JsonReader::pathOf(const QString& key) const
{
    return m_path + u'.' + key;
}

QJsonValue JsonReader::required(const QString& key) const
{
    const auto found = m_object.constFind(key);
    if (found == m_object.constEnd() || found->isNull())
        throw JsonError(QStringLiteral("%1: missing").arg(pathOf(key)));
    return *found;
}

QString JsonReader::string(const QString& key) const { return readString(required(key), pathOf(key)); }

std::optional<QString> JsonReader::optionalString(const QString& key) const
{
    if (!contains(key))
        return std::nullopt;
    return readString(m_object.value(key), pathOf(key));
}

qint64 JsonReader::integer(const QString& key) const { return readInteger(required(key), pathOf(key)); }

std::optional<qint64> JsonReader::optionalInteger(const QString& key) const
{
    if (!contains(key))
        return std::nullopt;
    return readInteger(m_object.value(key), pathOf(key));
}

double JsonReader::number(const QString& key) const { return readNumber(required(key), pathOf(key)); }

std::optional<double> JsonReader::optionalNumber(const QString& key) const
{
    if (!contains(key))
        return std::nullopt;
    return readNumber(m_object.value(key), pathOf(key));
}

bool JsonReader::boolean(const QString& key) const { return readBoolean(required(key), pathOf(key)); }

std::optional<bool> JsonReader::optionalBoolean(const QString& key) const
{
    if (!contains(key))
        return std::nullopt;
    return readBoolean(m_object.value(key), pathOf(key));
}

QDateTime JsonReader::instant(const QString& key, Iso8601::Fraction fraction) const
{
    return readInstant(required(key), pathOf(key), fraction);
}

std::optional<QDateTime> JsonReader::optionalInstant(const QString& key, Iso8601::Fraction fraction) const
{
    if (!contains(key))
        return std::nullopt;
    return readInstant(m_object.value(key), pathOf(key), fraction);
}

JsonReader JsonReader::nested(const QString& key) const
{
    return child(readObject(required(key), pathOf(key)), pathOf(key));
}

std::optional<JsonReader> JsonReader::optionalNested(const QString& key) const
{
    if (!contains(key))
        return std::nullopt;
    return child(readObject(m_object.value(key), pathOf(key)), pathOf(key));
}

QList<JsonReader> JsonReader::nestedList(const QString& key) const
{
    const QJsonArray array = readArray(required(key), pathOf(key));
    QList<JsonReader> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = indexPath(pathOf(key), i);
        out.append(child(readObject(array.at(i), path), path));
    }
    return out;
}

QStringList JsonReader::stringList(const QString& key) const
{
    const QJsonArray array = readArray(required(key), pathOf(key));
    QStringList out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(readString(array.at(i), indexPath(pathOf(key), i)));
    return out;
}

QList<qint64> JsonReader::integerList(const QString& key) const
{
    const QJsonArray array = readArray(required(key), pathOf(key));
    QList<qint64> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(readInteger(array.at(i), indexPath(pathOf(key), i)));
    return out;
}

} // namespace quillmoor
