#include "Core/JsonWriter.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillmoor {

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElements.empty()) {
        if (m_hasElements.back())
            m_out += ',';
        m_hasElements.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    m_out += '{';
    m_hasElements.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    m_out += '}';
    m_hasElements.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    m_out += '[';
    m_hasElements.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    m_out += ']';
    m_hasElements.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name)
{
    separate();
    writeString(name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::value(QStringView text)
{
    separate();
    writeString(text);
    return *this;
}

JsonWriter& JsonWriter::value(qint64 number)
{
    separate();
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    m_out.append(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    m_out += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    if (!std::isfinite(number)) {
        m_out += "null";
        return *this;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number); // shortest round-trip form
    m_out.append(buffer, result.ptr - buffer);
    return *this;
}

void JsonWriter::writeString(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    // Most texts are plain ASCII with nothing to escape: those are copied straight into room made
    // for them, and only the rest of a text that is not goes through the escaping below.
    const std::size_t start = m_out.size();
    m_out.resize(start + 2 + std::size_t(size));
    char* out = m_out.data() + start;
    *out++ = '"';
    qsizetype plain = 0;
    // Four units at a time while none needs more than copying; the packing of their low bytes
    // reads the units in little-endian order.
    constexpr std::uint64_t ones = 0x0001000100010001ULL;
    constexpr std::uint64_t highs = 0x8000800080008000ULL;
    const auto hasZeroUnit = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    for (; std::endian::native == std::endian::little && plain + 4 <= size; plain += 4) {
        std::uint64_t chunk;
        std::memcpy(&chunk, units + plain, 8);
        const std::uint64_t special = (chunk & 0xFF80FF80FF80FF80ULL) | ((chunk - ones * 0x20) & ~chunk & highs)
            | hasZeroUnit(chunk ^ (ones * u'"')) | hasZeroUnit(chunk ^ (ones * u'\\'));
        if (special)
            break;
        std::uint64_t bytes = chunk & 0x00FF00FF00FF00FFULL;
        bytes = (bytes | bytes >> 8) & 0x0000FFFF0000FFFFULL;
        const std::uint32_t packed = std::uint32_t(bytes | bytes >> 16);
        std::memcpy(out, &packed, 4);
        out += 4;
    }
    for (; plain < size; ++plain) {
        const char16_t unit = units[plain];
        if (unit >= 0x80 || unit < 0x20 || unit == u'"' || unit == u'\\')
            break;
        *out++ = char(unit);
    }
    if (plain == size) {
        *out = '"';
        return;
    }
    m_out.resize(std::size_t(out - m_out.data()));
    for (qsizetype i = plain; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case u'"': m_out += "\\\""; break;
            case u'\\': m_out += "\\\\"; break;
            case u'\n': m_out += "\\n"; break;
            case u'\r': m_out += "\\r"; break;
            case u'\t': m_out += "\\t"; break;
            default:
                if (unit < 0x20) {
                    const char escaped[] = {'\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xF]};
                    m_out.append(escaped, 6);
                } else {
                    m_out += char(unit);
                }
            }
            continue;
        }
        char32_t scalar = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            scalar = QChar::surrogateToUcs4(unit, text[++i].unicode());
        } else if (QChar::isSurrogate(unit)) {
            scalar = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (scalar < 0x800) {
            m_out += char(0xC0 | (scalar >> 6));
            m_out += char(0x80 | (scalar & 0x3F));
        } else if (scalar < 0x10000) {
            m_out += char(0xE0 | (scalar >> 12));
            m_out += char(0x80 | ((scalar >> 6) & 0x3F));
            m_out += char(0x80 | (scalar & 0x3F));
        } else {
            m_out += char(0xF0 | (scalar >> 18));
            m_out += char(0x80 | ((scalar >> 12) & 0x3F));
            m_out += char(0x80 | ((scalar >> 6) & 0x3F));
            m_out += char(0x80 | (scalar & 0x3F));
        }
    }
    m_out += '"';
}

} // namespace quillmoor
