#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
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

    template <typename T> JsonWriter& member(QStringView name, const T& v)
    {
        key(name);
        return value(v);
    }

    QByteArray bytes() const { return m_out.first(m_size); }
    QByteArray take()
    {
        if (m_size == 0)
            return bytes(); // empty, not null, as it always was
        m_out.truncate(m_size);
        QByteArray out = std::move(m_out);
        m_out = QByteArray();
        m_size = 0;
        return out;
    }

private:
    void separate();
    void writeString(QStringView text);

    // Room for `count` more bytes at the end of what is written; they count once `m_size` moves.
    char* room(qsizetype count)
    {
        if (m_out.size() - m_size < count)
            grow(count);
        return m_out.data() + m_size;
    }
    void grow(qsizetype count);
    void put(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    void put(const char* text, qsizetype count)
    {
        std::memcpy(room(count), text, std::size_t(count));
        m_size += count;
    }

    // Written bytes are m_out's first m_size; the rest is room, never cleared or copied: the
    // state file is hundreds of kilobytes, and each of those passes cost as much as writing it.
    QByteArray m_out;
    qsizetype m_size = 0;
    std::vector<char> m_hasElements; // one flag per open object or array
    bool m_afterKey = false;
};

} // namespace quillmoor
