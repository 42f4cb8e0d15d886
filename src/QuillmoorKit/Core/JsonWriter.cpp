/*
 * Writes JSON text into a byte buffer that grows as needed, one call per token: containers are
 * opened and closed with begin and end calls, an object's members are a key() followed by one
 * value call, and every value or key first calls separate() to place commas. m_hasElements holds
 * one flag per open container, pushed by each begin and popped by its end, and m_afterKey marks
 * that a key's colon was just written. Strings are written as UTF-8 with JSON escapes.
 */
#include "Core/JsonWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillmoor {

void JsonWriter::grow(qsizetype count)
{
    // Doubling keeps repeated small writes to amortized constant cost; the 256 floor avoids many
    // tiny steps at the start.
    m_out.resize(std::max({ m_out.size() * 2, m_size + count, qsizetype(256) }));
}

void JsonWriter::separate()
{
    // A value right after its key's colon takes no comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElements.empty()) {
        // Every element of the innermost container but its first is preceded by a comma.
        if (m_hasElements.back())
            put(',');
        m_hasElements.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    separate();
    put('{');
    m_hasElements.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    put('}');
    m_hasElements.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    separate();
    put('[');
    m_hasElements.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    put(']');
    m_hasElements.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(QStringView name)
{
    separate();
    writeString(name);
    put(':');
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
    // 24 bytes hold the longest qint64, 20 characters with its sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    put(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag)
{
    separate();
    if (flag)
        put("true", 4);
    else
        put("false", 5);
    return *this;
}

JsonWriter& JsonWriter::value(double number)
{
    separate();
    // JSON has no NaN or infinity, so they are written as null.
    if (!std::isfinite(number)) {
        put("null", 4);
        return *this;
    }
    // 32 bytes hold the longest shortest round-trip form of a double.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number); // shortest round-trip form
    put(buffer, result.ptr - buffer);
    return *this;
}

void JsonWriter::writeString(QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const qsizetype size = text.size();
    const char16_t* units = text.utf16();
    // Most texts are plain ASCII with nothing to escape: those are copied straight into room made
    // for them, and only the rest of a text that is not goes through the escaping below.
    char* const start = room(2 + size);
    char* out = start;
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
        // A unit is special when it has bits at or above 0x80, is below 0x20, or equals a quote or
        // backslash; any such unit stops the fast path.
        const std::uint64_t special = (chunk & 0xFF80FF80FF80FF80ULL) | ((chunk - ones * 0x20) & ~chunk & highs)
            | hasZeroUnit(chunk ^ (ones * u'"')) | hasZeroUnit(chunk ^ (ones * u'\\'));
        if (special)
            break;
        // For "abcd" the chunk 0x0064006300620061 packs to 0x64636261, stored as the bytes a b c
        // d.
        std::uint64_t bytes = chunk & 0x00FF00FF00FF00FFULL;
        bytes = (bytes | bytes >> 8) & 0x0000FFFF0000FFFFULL;
        const std::uint32_t packed = std::uint32_t(bytes | bytes >> 16);
        std::memcpy(out, &packed, 4);
        out += 4;
    }
    // Copies the units left over after the last whole group of four, or those before the unit that
    // stopped it.
    for (; plain < size; ++plain) {
        const char16_t unit = units[plain];
        if (unit >= 0x80 || unit < 0x20 || unit == u'"' || unit == u'\\')
            break;
        *out++ = char(unit);
    }
    if (plain == size) {
        *out++ = '"';
        m_size += out - start;
        return;
    }
    // Only the bytes already written are counted; the rest goes through put(), which makes its own
    // room.
    m_size += out - start;
    for (qsizetype i = plain; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                put("\\\"", 2);
                break;
            case u'\\':
                put("\\\\", 2);
                break;
            case u'\n':
                put("\\n", 2);
                break;
            case u'\r':
                put("\\r", 2);
                break;
            case u'\t':
                put("\\t", 2);
                break;
            default:
                if (unit < 0x20) {
                    const char escaped[] = { '\\', 'u', '0', '0', hex[unit >> 4], hex[unit & 0xF] };
                    put(escaped, 6);
                } else {
                    put(char(unit));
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
        // Encodes the scalar as UTF-8: é, U+00E9, becomes 0xC3 0xA9.
        if (scalar < 0x800) {
            put(char(0xC0 | (scalar >> 6)));
            put(char(0x80 | (scalar & 0x3F)));
        } else if (scalar < 0x10000) {
            put(char(0xE0 | (scalar >> 12)));
            put(char(0x80 | ((scalar >> 6) & 0x3F)));
            put(char(0x80 | (scalar & 0x3F)));
        } else {
            put(char(0xF0 | (scalar >> 18)));
            put(char(0x80 | ((scalar >> 12) & 0x3F)));
            put(char(0x80 | ((scalar >> 6) & 0x3F)));
            put(char(0x80 | (scalar & 0x3F)));
        }
    }
    put('"');
}

} // namespace quillmoor
