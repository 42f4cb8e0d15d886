#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace quillmoor {

// Writes compact JSON (UTF-8) straight into a byte array, member by member. Pairs with JsonValue:
// the state file is written on every change, and building a Qt JSON tree first costs several times more.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();

    // The name of the next member of the current object.
    JsonWriter& key(QStringView name);

    JsonWriter& value(QStringView text);
    JsonWriter& value(const QString& text) { return value(QStringView(text)); }
    JsonWriter& value(const char16_t* text) { return value(QStringView(text)); }
    JsonWriter& value(qint64 number);
    JsonWriter& value(int number) { return value(qint64(number)); }
    JsonWriter& value(bool flag);
    // Finite numbers only: JSON has no NaN or infinity (the caller checks first).
    JsonWriter& value(double number);

    template <typename T>
    JsonWriter& member(QStringView name, const T& v)
    {
        key(name);
        return value(v);
    }

    QByteArray bytes() const { return QByteArray(m_out.data(), qsizetype(m_out.size())); }
    QByteArray take()
    {
        QByteArray out = bytes();
        m_out.clear();
        return out;
    }

private:
    void separate();
    void writeString(QStringView text);

    std::string m_out; // appends of single bytes are much cheaper here than on QByteArray
    std::vector<char> m_hasElements; // one flag per open object or array
    bool m_afterKey = false;
};

} // namespace quillmoor
