#include "Core/JsonValue.h"

#include "Core/JsonReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

namespace quillmoor {

namespace {

constexpr int maximumDepth = 512;

// Member names and short texts are compared with their last reading for every member of every
// record: eight bytes at a time, in place, rather than through a call.
[[gnu::always_inline]] inline bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t left, right;
        std::memcpy(&left, a.data() + i, 8);
        std::memcpy(&right, b.data() + i, 8);
        if (left != right)
            return false;
    }
    for (; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

// The member blocks and member names of one parsed document, carved from a few large chunks. Each
// block holds the arena, and the parse holds it while it runs: the chunks go with the last of them.
// The parse's hold counts for far more blocks than it can make, and is traded for those it made when
// it ends: no step on the shared count for each of thousands of blocks, however the parse ends.
class JsonValue::Arena {
public:
    explicit Arena(std::size_t chunkBytes)
        : m_chunkBytes(chunkBytes)
    {
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena()
    {
        for (KeptName* name = m_lastName; name;)
            std::destroy_at(std::exchange(name, name->previous));
    }

    // Room for `bytes`, aligned for a block that holds the arena until it releases it. Only
    // while the parse runs.
    void* allocate(std::size_t bytes)
    {
        ++m_blocks;
        return carve(bytes);
    }

    // A member name, kept as long as the blocks that refer to it. The document's members refer to
    // it rather than each holding a copy: copies count their owners, a step on a shared count for
    // each of thousands of members, and again when they go.
    const QString& keepName(QString name)
    {
        m_lastName = ::new (carve(sizeof(KeptName))) KeptName { std::move(name), m_lastName };
        return m_lastName->text;
    }

    // The parse has ended: the arena stays for the blocks it made that are still held.
    void endParse() { release(parseHold - m_blocks); }
    void release(std::size_t holds = 1)
    {
        if (m_holds.fetch_sub(holds, std::memory_order_acq_rel) == holds)
            delete this;
    }

private:
    static constexpr std::size_t parseHold = std::size_t(1) << 62;

    struct KeptName {
        QString text;
        KeptName* previous;
    };

    void* carve(std::size_t bytes)
    {
        constexpr std::size_t alignment = alignof(std::max_align_t);
        bytes = (bytes + alignment - 1) & ~(alignment - 1);
        // A large object has a chunk of its own, so that it wastes no room of a shared one.
        if (bytes > m_chunkBytes / 4)
            return newChunk(bytes);
        if (std::size_t(m_end - m_at) < bytes) {
            m_at = newChunk(m_chunkBytes);
            m_end = m_at + m_chunkBytes;
        }
        return std::exchange(m_at, m_at + bytes);
    }

    std::byte* newChunk(std::size_t bytes)
    {
        m_chunks.emplace_back(new std::byte[bytes]); // left uninitialized: blocks are built in it
        return m_chunks.back().get();
    }

    std::atomic<std::size_t> m_holds { parseHold };
    std::size_t m_blocks = 0; // made by the parse
    std::size_t m_chunkBytes;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_at = nullptr;
    std::byte* m_end = nullptr;
    KeptName* m_lastName = nullptr; // each refers to the one kept before it
};

struct JsonValue::ParsedMember {
    const QString* name; // kept by the arena
    JsonValue value;
    bool asWritten; // no conversion changed the name
};

class JsonValue::Parser {
public:
    Parser(QByteArrayView text, NameConversion convertName)
        : m_begin(text.data())
        , m_at(text.data())
        , m_end(text.data() + text.size())
        // A member takes some 56 bytes in the tree, at least six in the text; a small answer
        // takes a small chunk.
        , m_arena(new Arena(std::clamp<std::size_t>(std::bit_ceil(std::size_t(text.size()) * 2), 4096, 64 * 1024)))
        , m_convertName(convertName)
    {
        m_names.reserve(maximumSharedNames);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
    ~Parser() { m_arena->endParse(); }

    JsonValue document()
    {
        skipSpace();
        JsonValue root = value(0);
        skipSpace();
        if (m_at != m_end)
            fail("unexpected text after the document");
        return root;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw JsonError(QStringLiteral("$: not JSON (%1 at byte %2)").arg(QLatin1String(what)).arg(m_at - m_begin));
    }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool consume(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (std::size_t(m_end - m_at) < length || std::memcmp(m_at, word, length) != 0)
            return false;
        m_at += length;
        return true;
    }

    JsonValue value(int depth)
    {
        if (m_at == m_end)
            fail("unexpected end");
        switch (*m_at) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return JsonValue(string());
        case 't':
            if (consume("true"))
                return JsonValue(true);
            break;
        case 'f':
            if (consume("false"))
                return JsonValue(false);
            break;
        case 'n':
            if (consume("null"))
                return JsonValue();
            break;
        default:
            if (*m_at == '-' || (*m_at >= '0' && *m_at <= '9'))
                return number();
        }
        fail("unexpected character");
    }

    JsonValue object(int depth)
    {
        if (depth > maximumDepth)
            fail("nesting too deep");
        ++m_at; // '{'
        // Members collect on one stack shared by every object of the document, and each object
        // takes exactly its own when it closes: no vector grown or over-reserved per object.
        const std::size_t first = m_members.size();
        skipSpace();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
            return JsonValue(JsonValue::Object());
        }
        // Which of the shared names this object used: a record whose names are all distinct can be
        // read without looking for a later repeat of each.
        std::uint64_t namesSeen = 0;
        bool distinctKeys = true;
        // The records of a list have the same names in the same order: the first name of the last
        // object under the same name is tried first, then the name that followed the previous one.
        const int holder = m_holder;
        int* prediction = holder >= 0 ? &m_names[std::size_t(holder)].first : &m_unpredicted;
        for (;;) {
            skipSpace();
            if (m_at == m_end || *m_at != '"')
                fail("expected a member name");
            const NameRead name = memberName(*prediction);
            prediction = m_holder >= 0 ? &m_names[std::size_t(m_holder)].next : &m_unpredicted;
            if (name.field < 0 || (namesSeen >> name.field & 1) != 0)
                distinctKeys = false;
            else
                namesSeen |= std::uint64_t(1) << name.field;
            skipSpace();
            if (m_at == m_end || *m_at != ':')
                fail("expected ':'");
            ++m_at;
            skipSpace();
            JsonValue member = value(depth);
            m_members.push_back({ name.text, std::move(member), name.asWritten });
            skipSpace();
            if (m_at != m_end && *m_at == ',') {
                ++m_at;
                continue;
            }
            if (m_at != m_end && *m_at == '}') {
                ++m_at;
                m_holder = holder;
                const std::span<ParsedMember> members = std::span(m_members).subspan(first);
                if (m_convertName && !distinctKeys) {
                    std::stable_partition(
                        members.begin(), members.end(), [](const ParsedMember& member) { return !member.asWritten; });
                }
                JsonValue object;
                object.m_value = ObjectMembers::parsed(members, distinctKeys, *m_arena);
                m_members.erase(m_members.begin() + std::ptrdiff_t(first), m_members.end());
                return object;
            }
            fail("expected ',' or '}'");
        }
    }

    JsonValue array(int depth)
    {
        if (depth > maximumDepth)
            fail("nesting too deep");
        ++m_at; // '['
        // Elements collect on a shared stack as members do: a list of thousands of records is
        // then allocated once at its size instead of regrown and moved a dozen times.
        const std::size_t first = m_elements.size();
        skipSpace();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
            return JsonValue(JsonValue::Array());
        }
        for (;;) {
            skipSpace();
            JsonValue element = value(depth);
            m_elements.push_back(std::move(element));
            skipSpace();
            if (m_at != m_end && *m_at == ',') {
                ++m_at;
                continue;
            }
            if (m_at != m_end && *m_at == ']') {
                ++m_at;
                const auto begin = m_elements.begin() + std::ptrdiff_t(first);
                JsonValue::Array elements(std::make_move_iterator(begin), std::make_move_iterator(m_elements.end()));
                m_elements.erase(begin, m_elements.end());
                return JsonValue(std::move(elements));
            }
            fail("expected ',' or ']'");
        }
    }

    JsonValue number()
    {
        const char* start = m_at;
        bool integral = true;
        const bool negative = *m_at == '-';
        if (negative)
            ++m_at;
        if (m_at == m_end || !isDigit(*m_at))
            fail("expected a digit");
        // Up to 18 digits the value is summed on the way: it cannot overflow, and ids and seconds
        // are most of the state file's numbers.
        const char* digits = m_at;
        std::uint64_t sum = 0;
        if (*m_at == '0') {
            ++m_at;
        } else {
            while (m_at != m_end && isDigit(*m_at)) {
                sum = sum * 10 + std::uint64_t(*m_at - '0');
                ++m_at;
            }
        }
        if (m_at != m_end && *m_at == '.') {
            integral = false;
            ++m_at;
            if (m_at == m_end || !isDigit(*m_at))
                fail("expected a digit after '.'");
            while (m_at != m_end && isDigit(*m_at))
                ++m_at;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (m_at == m_end || !isDigit(*m_at))
                fail("expected a digit in the exponent");
            while (m_at != m_end && isDigit(*m_at))
                ++m_at;
        }
        if (integral && m_at - digits <= 18)
            return JsonValue(negative ? -qint64(sum) : qint64(sum));
        if (integral) {
            qint64 whole = 0;
            const auto [end, error] = std::from_chars(start, m_at, whole);
            if (error == std::errc() && end == m_at)
                return JsonValue(whole);
        }
        double real = 0;
        const auto [end, error] = std::from_chars(start, m_at, real);
        if (end != m_at || (error != std::errc() && error != std::errc::result_out_of_range))
            fail("bad number");
        if (error == std::errc::result_out_of_range)
            real = std::strtod(
                std::string(start, m_at).c_str(), nullptr); // ±HUGE_VAL or a denormal, as other readers do
        return JsonValue(real);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    unsigned hex4()
    {
        if (m_end - m_at < 4)
            fail("short \\u escape");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= unsigned(c - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return code;
    }

    // The first byte at or after `from` that ends a plain run of a string: a quote, a backslash,
    // a control character or a byte of a multi-byte UTF-8 sequence. Eight bytes are checked at a
    // time, as strings are most of the state file.
    const char* plainRunEnd(const char* from) const
    {
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        while (m_end - from >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, from, 8);
            const std::uint64_t special = hasZeroByte(chunk ^ (ones * '"')) | hasZeroByte(chunk ^ (ones * '\\'))
                | ((chunk - ones * 0x20) & ~chunk & highs) | (chunk & highs);
            // The lowest flag is exact: a borrow only runs from a byte that is flagged itself
            // towards the higher ones. Bytes are read in memory order on a little-endian machine.
            if (special)
                return std::endian::native == std::endian::little ? from + std::countr_zero(special) / 8 : from;
            from += 8;
        }
        while (from != m_end) {
            const unsigned char c = static_cast<unsigned char>(*from);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++from;
        }
        return from;
    }

    // Reads a string starting at its opening quote. Most strings have no escapes: those are
    // decoded in one step from the bytes between the quotes.
    QString string()
    {
        ++m_at; // '"'
        const char* start = m_at;
        m_at = plainRunEnd(m_at);
        bool ascii = true;
        while (m_at != m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"' || c == '\\' || c < 0x20)
                break;
            ascii = ascii && c < 0x80;
            ++m_at;
        }
        if (m_at != m_end && *m_at == '"') {
            QString plain = ascii ? asciiText(start, m_at) : decodeUtf8(start, m_at);
            ++m_at;
            return plain;
        }
        m_at = start;
        return escapedString();
    }

    // Short texts repeat across the records of a list (names of projects, clients and tasks,
    // dates): each is shared with its last reading, as member names are, saving an allocation
    // and a copy per repeat. A table indexed by a hash of the bytes keeps the last text of each
    // slot; it grows with the document, so that texts met once seldom push out those that repeat.
    QString asciiText(const char* from, const char* to)
    {
        const std::size_t size = std::size_t(to - from);
        // A small document (a line of the journal, an answer) repeats too little to pay for the table.
        if (size == 0 || size > maximumSharedText || m_end - m_begin < minimumSharingBytes)
            return QString::fromLatin1(from, qsizetype(size));
        if (m_sharedTexts.empty())
            m_sharedTexts.resize(std::clamp<std::size_t>(std::bit_ceil(std::size_t(m_end - m_begin) / 128), 64, 4096));
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, std::min<std::size_t>(size, 8));
        if (size > 8)
            std::memcpy(&tail, to - 8, 8);
        // The top bits of a multiplication depend on every bit of what was multiplied.
        const std::uint64_t hash = (head ^ std::rotl(tail, 29) ^ size) * 0x9E3779B97F4A7C15ULL;
        SharedText& slot = m_sharedTexts[hash >> (64 - std::countr_zero(m_sharedTexts.size()))];
        const std::string_view bytes(from, size);
        if (!sameBytes(slot.bytes, bytes)) {
            slot.text = QString::fromLatin1(from, qsizetype(size));
            slot.bytes = bytes;
        }
        return slot.text;
    }

    // A member name as read: its text as the arena keeps it (converted, when names are), where it
    // stands among the document's shared names, and whether a conversion left it as written.
    struct NameRead {
        const QString* text;
        int field; // below 64, or -1 for a name that is not shared
        bool asWritten;
    };

    // Member names repeat in every record of a list: share one string per distinct name, converted
    // once. `prediction` names the shared name tried first, and learns the one found; m_holder
    // becomes the shared name found, or -1.
    NameRead memberName(int& prediction)
    {
        const char* start = m_at + 1;
        // A shared name holds no quote, backslash, control or non-ASCII byte: where its bytes and a
        // closing quote follow, that name is the member's, found without scanning the text first.
        if (prediction >= 0) {
            const Name& name = m_names[std::size_t(prediction)];
            const std::size_t size = name.bytes.size();
            if (std::size_t(m_end - start) > size && start[size] == '"'
                && sameBytes(std::string_view(start, size), name.bytes)) {
                m_at = start + size + 1;
                m_holder = prediction;
                return name.read;
            }
        }
        m_holder = -1;
        const char* close = plainRunEnd(start);
        if (close == m_end || *close != '"' || close - start > 64)
            return unsharedName();
        const std::string_view bytes(start, std::size_t(close - start));
        int found = -1;
        for (std::size_t i = 0; found < 0 && i < m_names.size(); ++i) {
            if (sameBytes(m_names[i].bytes, bytes))
                found = int(i);
        }
        if (found < 0) {
            if (m_names.size() >= maximumSharedNames)
                return unsharedName();
            found = sharedName(bytes);
        }
        m_at = close + 1;
        prediction = found;
        m_holder = found;
        return m_names[std::size_t(found)].read;
    }

    // A name met for the first time, of plain ASCII: shared from now on. Names that convert to one
    // share its text and its place, so that an object holding both sees a repeat.
    int sharedName(std::string_view bytes)
    {
        QString text = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        NameRead read { nullptr, -1, true };
        if (m_convertName) {
            QString converted = m_convertName(text);
            read.asWritten = converted == text;
            for (const Name& other : m_names) {
                if (*other.read.text == converted) {
                    read.text = other.read.text;
                    read.field = other.read.field;
                    break;
                }
            }
            text = std::move(converted);
        }
        if (!read.text) {
            read.text = &m_arena->keepName(std::move(text));
            read.field = m_fields++;
        }
        m_names.push_back(Name { bytes, read });
        return int(m_names.size()) - 1;
    }

    // A name with escapes or beyond ASCII, a long one, or one past the shared ones: kept on its own.
    NameRead unsharedName()
    {
        QString text = string();
        if (!m_convertName)
            return { &m_arena->keepName(std::move(text)), -1, true };
        QString converted = m_convertName(text);
        const bool asWritten = converted == text;
        return { &m_arena->keepName(std::move(converted)), -1, asWritten };
    }

    QString decodeUtf8(const char* from, const char* to)
    {
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(from), reinterpret_cast<const unsigned char*>(to)))
            fail("invalid UTF-8");
        return QString::fromUtf8(from, to - from);
    }

    QString escapedString()
    {
        QString out;
        const char* run = m_at;
        const auto flush = [&] {
            if (m_at != run)
                appendUtf8(out, run, m_at);
        };
        for (;;) {
            if (m_at == m_end)
                fail("unterminated string");
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                flush();
                ++m_at;
                return out;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c != '\\') {
                ++m_at;
                continue;
            }
            flush();
            ++m_at;
            if (m_at == m_end)
                fail("unterminated escape");
            const char escape = *m_at++;
            switch (escape) {
            case '"':
                out += u'"';
                break;
            case '\\':
                out += u'\\';
                break;
            case '/':
                out += u'/';
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                const unsigned unit = hex4();
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    if (!consume("\\u"))
                        fail("lone surrogate");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("lone surrogate");
                    out += QChar(char16_t(unit));
                    out += QChar(char16_t(low));
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    fail("lone surrogate");
                } else {
                    out += QChar(char16_t(unit));
                }
                break;
            }
            default:
                fail("bad escape");
            }
            run = m_at;
        }
    }

    void appendUtf8(QString& out, const char* from, const char* to)
    {
        // Plain ASCII is by far the common case; anything else is checked strictly.
        bool ascii = true;
        for (const char* p = from; p != to; ++p) {
            if (static_cast<unsigned char>(*p) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii)
            out += QLatin1StringView(from, to - from);
        else
            out += decodeUtf8(from, to);
    }

    static bool isValidUtf8(const unsigned char* p, const unsigned char* end)
    {
        while (p != end) {
            const unsigned char c = *p;
            int length;
            char32_t scalar;
            if (c < 0x80) {
                ++p;
                continue;
            } else if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
                scalar = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                length = 3;
                scalar = c & 0x0F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                length = 4;
                scalar = c & 0x07;
            } else {
                return false;
            }
            if (end - p < length)
                return false;
            for (int i = 1; i < length; ++i) {
                if ((p[i] & 0xC0) != 0x80)
                    return false;
                scalar = (scalar << 6) | (p[i] & 0x3F);
            }
            const bool overlong = (length == 3 && scalar < 0x800) || (length == 4 && scalar < 0x10000);
            if (overlong || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
                return false;
            p += length;
        }
        return true;
    }

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    struct Name {
        std::string_view bytes; // a view into the document
        NameRead read;
        int next = -1; // the name that followed this one in its object last time
        int first = -1; // the first name of the last object that was this name's value
    };
    // Reserved whole: predictions refer to their places.
    static constexpr std::size_t maximumSharedNames = 64;
    std::vector<Name> m_names;
    int m_holder = -1; // the shared name whose value is being read, if any
    int m_unpredicted = -1; // the prediction after a name that is not shared
    int m_fields = 0; // distinct texts of the shared names
    static constexpr std::size_t maximumSharedText = 32;
    static constexpr std::ptrdiff_t minimumSharingBytes = 4096;
    struct SharedText {
        std::string_view bytes; // a view into the document
        QString text;
    };
    std::vector<SharedText> m_sharedTexts; // a power of two in size, made at the first short text
    // Members of the objects still open, innermost last.
    std::vector<ParsedMember> m_members;
    JsonValue::Array m_elements; // elements of the arrays still open, innermost last
    Arena* m_arena;
    NameConversion m_convertName;
};

JsonValue JsonValue::parse(QByteArrayView utf8, NameConversion convertName)
{
    return Parser(utf8, convertName).document();
}

JsonValue JsonValue::takingMembers(std::span<Object::value_type> members)
{
    JsonValue object;
    object.m_value = ObjectMembers::owning(members);
    return object;
}

JsonValue::ObjectMembers::Block* JsonValue::ObjectMembers::allocate(
    std::size_t count, std::size_t bytesPerMember, bool distinctKeys, Arena* arena)
{
    static_assert(sizeof(Block) % alignof(Member) == 0 && alignof(Block) >= alignof(Member));
    const std::size_t bytes = sizeof(Block) + count * bytesPerMember;
    void* const storage = arena ? arena->allocate(bytes) : ::operator new(bytes);
    return ::new (storage) Block { { 1 }, arena, std::uint32_t(count), distinctKeys };
}

JsonValue::ObjectMembers JsonValue::ObjectMembers::parsed(
    std::span<ParsedMember> members, bool distinctKeys, Arena& arena)
{
    ObjectMembers taken;
    if (members.empty())
        return taken;
    taken.m_block = allocate(members.size(), sizeof(Member), distinctKeys, &arena);
    Member* out = reinterpret_cast<Member*>(taken.m_block + 1);
    // Moving a value cannot throw.
    for (ParsedMember& member : members)
        ::new (out++) Member(*member.name, std::move(member.value));
    return taken;
}

JsonValue::ObjectMembers JsonValue::ObjectMembers::owning(std::span<Object::value_type> members)
{
    static_assert(sizeof(Member) % alignof(QString) == 0 && alignof(Member) >= alignof(QString));
    ObjectMembers taken;
    if (members.empty())
        return taken;
    taken.m_block = allocate(members.size(), sizeof(Member) + sizeof(QString), false, nullptr);
    Member* const out = reinterpret_cast<Member*>(taken.m_block + 1);
    QString* const names = reinterpret_cast<QString*>(out + members.size());
    // Moving a name or a value cannot throw.
    for (std::size_t i = 0; i < members.size(); ++i) {
        const QString* name = ::new (names + i) QString(std::move(members[i].first));
        ::new (out + i) Member(*name, std::move(members[i].second));
    }
    return taken;
}

QString* JsonValue::ObjectMembers::ownNames(Block* block)
{
    return std::launder(reinterpret_cast<QString*>(first(block) + block->count));
}

void JsonValue::ObjectMembers::release()
{
    if (m_block->owners.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    std::destroy_n(first(m_block), m_block->count);
    Arena* const arena = m_block->arena;
    if (!arena)
        std::destroy_n(ownNames(m_block), m_block->count);
    m_block->~Block();
    if (arena)
        arena->release();
    else
        ::operator delete(m_block);
}

namespace {

// Every field of every record is looked up by name: the names are compared as plain units, four
// at a time, without a call per candidate.
[[gnu::always_inline]] inline bool sameUnits(const QChar* a, const QChar* b, qsizetype size)
{
    const auto sameFour = [a, b](qsizetype at) {
        std::uint64_t left, right;
        std::memcpy(&left, a + at, 8);
        std::memcpy(&right, b + at, 8);
        return left == right;
    };
    if (size < 4) {
        for (qsizetype i = 0; i < size; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }
    // Whole groups of four, then the last four units, which may overlap the groups.
    for (qsizetype i = 0; i + 4 < size; i += 4) {
        if (!sameFour(i))
            return false;
    }
    return sameFour(size - 4);
}

} // namespace

const JsonValue* JsonValue::member(QStringView key) const
{
    std::size_t next = 0;
    return member(key, next);
}

const JsonValue* JsonValue::member(QStringView key, std::size_t& next) const
{
    const auto* object = std::get_if<ObjectMembers>(&m_value);
    if (!object)
        return nullptr;
    const Members members = object->members();
    const qsizetype size = key.size();
    // Where no name repeats, the first match is the last one.
    if (next < members.size() && object->distinctKeys()) {
        const QString& name = members[next].name();
        if (name.size() == size && sameUnits(name.constData(), key.data(), size))
            return &members[next++].m_value;
    }
    for (std::size_t i = members.size(); i-- > 0;) {
        const QString& name = members[i].name();
        if (name.size() == size && sameUnits(name.constData(), key.data(), size)) {
            next = i + 1;
            return &members[i].m_value;
        }
    }
    return nullptr;
}

} // namespace quillmoor
