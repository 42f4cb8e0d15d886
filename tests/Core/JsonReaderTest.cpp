/*
 * Tests the JSON layer end to end: JsonValue parses bytes strictly into a tree, JsonReader wraps a
 * document that must be one object and reads typed fields by name, throwing JsonError with a
 * $-rooted path on a missing or mistyped value, JsonWriter builds bytes through chained calls
 * handed over by take, and Iso8601 reads and writes timestamps. Several tests write with
 * JsonWriter and read back with JsonReader to check the round trip; others probe repeated names,
 * snake-case key conversion and member names that must stay valid after their document is gone.
 */
#include "Core/JsonReader.h"
#include "Core/Iso8601.h"
#include "Core/JsonValue.h"
#include "Core/JsonWriter.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

// Runs the read and reports whether it threw JsonError; any other exception escapes and fails the
// test, so a refusal must be that error type.
bool refused(const std::function<void()>& read)
{
    try {
        read();
    } catch (const JsonError&) {
        return true;
    }
    return false;
}

} // namespace

TEST(JsonReader, IntegersMustBeWholeAndFitIn64Bits)
{
    // The minimum has no positive counterpart in 64 bits yet must come out exactly, and -0 must
    // read as the integer 0.
    const JsonReader reader
        = JsonReader::fromBytes(R"({"max":9223372036854775807,"min":-9223372036854775808,"whole":-12,)"
                                R"("d18":987654321098765432,"d19":1987654321098765432,"n18":-987654321098765432,)"
                                R"("zero":-0,"fraction":1.5,"huge":1e30,"text":"1","flag":true})");
    EXPECT_EQ(reader.integer(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reader.integer(QStringLiteral("min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reader.integer(QStringLiteral("whole")), -12);
    // Either side of the longest run of digits that cannot overflow.
    EXPECT_EQ(reader.integer(QStringLiteral("d18")), 987654321098765432);
    EXPECT_EQ(reader.integer(QStringLiteral("d19")), 1987654321098765432);
    EXPECT_EQ(reader.integer(QStringLiteral("n18")), -987654321098765432);
    EXPECT_EQ(reader.integer(QStringLiteral("zero")), 0);
    // integer refuses a fraction, a whole number beyond 64 bits written with an exponent, a string
    // of digits, a boolean and an absent key alike.
    for (const char* key : { "fraction", "huge", "text", "flag", "missing" })
        EXPECT_TRUE(refused([&] { reader.integer(QString::fromLatin1(key)); })) << key;
}

TEST(JsonReader, OptionalsReadMissingAndNullAsAbsentButRefuseWrongTypes)
{
    const JsonReader reader
        = JsonReader::fromBytes(R"({"null":null,"text":"x","number":3,"object":{"a":1},"list":["a","b"]})");
    // Optional readers give nullopt for null and for an absent key but still throw on another
    // type, and the required string reader treats null as an error. stringList reads an array of
    // strings, which nestedList refuses because its items are not objects.
    EXPECT_EQ(reader.optionalString(QStringLiteral("null")), std::nullopt);
    EXPECT_EQ(reader.optionalString(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(reader.optionalString(QStringLiteral("text")), QStringLiteral("x"));
    EXPECT_TRUE(refused([&] { reader.optionalString(QStringLiteral("number")); }));
    EXPECT_TRUE(refused([&] { reader.optionalBoolean(QStringLiteral("text")); }));
    EXPECT_TRUE(refused([&] { reader.string(QStringLiteral("null")); }));
    EXPECT_FALSE(reader.optionalNested(QStringLiteral("null")).has_value());
    EXPECT_EQ(reader.nested(QStringLiteral("object")).integer(QStringLiteral("a")), 1);
    EXPECT_EQ(reader.stringList(QStringLiteral("list")), (QStringList { "a", "b" }));
    EXPECT_TRUE(refused([&] { reader.nestedList(QStringLiteral("list")); }));
}

TEST(JsonReader, DocumentsMustBeOneObject)
{
    // Empty input, a top-level array or string, a truncated object, a second object after the
    // first and a misspelt literal are all refused.
    for (const char* bytes : { "", "[]", "\"x\"", "{\"a\":", "{} {}", "nul" })
        EXPECT_TRUE(refused([&] { JsonReader::fromBytes(QByteArray(bytes)); })) << bytes;
    // The error from a deep read carries the full path from the root, member names joined by
    // points and array positions in brackets.
    try {
        JsonReader::fromBytes(R"({"a":{"b":[{"c":"x"}]}})")
            .nested(QStringLiteral("a"))
            .nestedList(QStringLiteral("b"))[0]
            .integer(QStringLiteral("c"));
        // Reached only if integer accepted the string "x".
        FAIL();
    } catch (const JsonError& error) {
        EXPECT_EQ(error.description(), u"$.a.b[0].c: expected a whole number");
    }
}

TEST(Iso8601, ReadsTheInternetFormOnly)
{
    const QDateTime noon = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);
    struct Case {
        const char* text;
        Iso8601::Fraction fraction;
        std::optional<QDateTime> expected;
    };
    // Only date, T, time with seconds, then Z or ±hh:mm is accepted, and offsets convert to UTC,
    // so 10:15+01:00 and 04:45-04:30 are both 09:15Z. With fractions allowed, digits past
    // milliseconds are cut, .1234567 giving 123 ms. Dates are checked against the calendar, so
    // 2024-02-29 is valid but 2100-02-29, 2025-04-31 and year 0000 are not, and hour 24 and second
    // 60 are refused.
    const Case cases[] = {
        { "2025-03-04T09:15:00Z", Iso8601::Fraction::Refused, noon },
        { "2025-03-04T10:15:00+01:00", Iso8601::Fraction::Refused, noon },
        { "2025-03-04T04:45:00-04:30", Iso8601::Fraction::Refused, noon },
        { "2025-03-04T09:15:00.250Z", Iso8601::Fraction::Allowed, noon.addMSecs(250) },
        { "2025-03-04T09:15:00.1234567Z", Iso8601::Fraction::Allowed, noon.addMSecs(123) },
        { "2025-03-04T09:15:00.250Z", Iso8601::Fraction::Refused, std::nullopt },
        { "2025-03-04T09:15:00", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04 09:15:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04T09:15Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-02-30T09:15:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2024-02-29T00:00:00Z", Iso8601::Fraction::Refused, QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC) },
        { "2100-02-29T00:00:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-04-31T00:00:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-13-01T00:00:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "0000-01-01T00:00:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "0001-01-01T00:00:00Z", Iso8601::Fraction::Refused, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC) },
        { "1969-12-31T23:59:59-00:30", Iso8601::Fraction::Refused,
            QDateTime(QDate(1970, 1, 1), QTime(0, 29, 59), Qt::UTC) },
        { "2025-03-04T24:00:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04T09:15:60Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04T09:15:00+0100", Iso8601::Fraction::Allowed, std::nullopt },
        { "20250304T091500Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04T09:1a:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "-025-03-04T09:15:00Z", Iso8601::Fraction::Allowed, std::nullopt },
        { "2025-03-04T09:15:0\xb2Z", Iso8601::Fraction::Allowed, std::nullopt }, // a digit, but not ASCII
        { "2025-03-04T09:15:00Z\n", Iso8601::Fraction::Allowed, std::nullopt },
        { "", Iso8601::Fraction::Allowed, std::nullopt },
    };
    // fromLatin1 maps each byte to one character, so the row holding byte 0xB2 puts a single
    // non-ASCII character where a seconds digit belongs.
    for (const Case& c : cases)
        EXPECT_EQ(Iso8601::parse(QString::fromLatin1(c.text), c.fraction), c.expected) << c.text;
}

TEST(Iso8601, WritesWholeSecondsInUtc)
{
    // The 750 ms are dropped rather than rounded, and a date-time with an offset is written in
    // UTC, so both give 09:15:00Z.
    const QDateTime instant = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 0, 750), Qt::UTC);
    EXPECT_EQ(Iso8601::formatWholeSeconds(instant), u"2025-03-04T09:15:00Z");
    EXPECT_EQ(Iso8601::formatWholeSeconds(instant.toOffsetFromUtc(3600)), u"2025-03-04T09:15:00Z");
    // Before 1970 the fraction is still dropped toward the past.
    EXPECT_EQ(Iso8601::formatWholeSeconds(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC)), u"1969-12-31T23:59:58Z");
    EXPECT_EQ(Iso8601::formatWholeSeconds(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)),
        u"2024-02-29T23:59:59Z");
    // Years 1 and 9999 are both written with four digits, the first zero-padded.
    EXPECT_EQ(Iso8601::formatWholeSeconds(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)), u"0001-01-01T00:00:00Z");
    EXPECT_EQ(Iso8601::formatWholeSeconds(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC)),
        u"9999-12-31T23:59:59Z");
}

TEST(JsonValue, ReadsOnlyStrictJson)
{
    // Each text breaks one rule of strict JSON: trailing commas, leading zeros, bare, signed or
    // incomplete numbers, NaN and Infinity, single quotes, unquoted names, raw control characters
    // in strings, unknown or short escapes, unpaired surrogate escapes, malformed UTF-8 byte
    // sequences, trailing values and missing separators.
    const char* bad[] = {
        "",
        " ",
        "{",
        "}",
        "{\"a\":1,}",
        "[1,]",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[1e]",
        "[+1]",
        "[NaN]",
        "[Infinity]",
        "{'a':1}",
        "{a:1}",
        "[\"\t\"]",
        "[\"\\x\"]",
        "[\"\\u12\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00\"]",
        "[\"\\ud800\\u0041\"]",
        "[\"\xC3\"]",
        "[\"\xC0\x80\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xFF\"]",
        "[1] [2]",
        "nulls",
        "[true false]",
        "{\"a\" 1}",
        "{\"a\":}",
        "\"unterminated",
    };
    for (const char* text : bad)
        EXPECT_TRUE(refused([&] { JsonValue::parse(QByteArrayView(text)); })) << text;

    // Deep nesting is refused instead of exhausting the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // 100000 nested arrays must be refused with JsonError while 500 must parse, so the depth limit
    // lies between the two.
    EXPECT_TRUE(refused([&] { JsonValue::parse(deep); }));
    const QByteArray fine = QByteArray(500, '[') + QByteArray(500, ']');
    EXPECT_FALSE(refused([&] { JsonValue::parse(fine); }));
}

TEST(JsonValue, ReadsValuesExactly)
{
    // Number type follows the text: -0 is an Integer, 9223372036854775808 is one past the int64
    // maximum and becomes a Double, and an exponent makes a Double even when the value is whole.
    // Escapes, including a surrogate pair, decode to the same text as raw UTF-8, and of the two
    // dup members the later one is kept.
    const JsonValue root = JsonValue::parse(
        R"( {"n":-0,"big":9223372036854775808,"e":1e2,"f":0.1,"s":"a\"b\\c\/\u00e9\ud83d\ude00\n","u":"ü€😀",)"
        R"("dup":1,"dup":2,"t":true,"z":null,"a":[1,"x",{}]} )");
    EXPECT_EQ(root.member(u"n")->type(), JsonValue::Type::Integer);
    EXPECT_EQ(root.member(u"big")->type(), JsonValue::Type::Double); // beyond 64 bits: no integer
    EXPECT_EQ(root.member(u"e")->type(), JsonValue::Type::Double);
    EXPECT_EQ(root.member(u"f")->doubleValue(), 0.1);
    EXPECT_EQ(root.member(u"s")->stringValue(), QStringLiteral("a\"b\\c/é😀\n"));
    EXPECT_EQ(root.member(u"u")->stringValue(), QStringLiteral("ü€😀"));
    EXPECT_EQ(root.member(u"dup")->integerValue(), 2);
    EXPECT_TRUE(root.member(u"z")->isNull());
    EXPECT_EQ(root.member(u"a")->arrayValue().size(), 3u);
    // member gives a null pointer for an absent name rather than throwing.
    EXPECT_EQ(root.member(u"missing"), nullptr);
}

TEST(JsonWriter, EscapesAndRoundTrips)
{
    // The text mixes characters the writer must escape, non-ASCII letters, a character outside the
    // BMP and a lone surrogate.
    const QString tricky
        = QStringLiteral("quote \" backslash \\ tab \t nl \n bell \a é 😀 ") + QChar(0xD800) + QStringLiteral(" end");
    JsonWriter json;
    json.beginObject()
        .member(u"text", tricky)
        .member(u"min", std::numeric_limits<qint64>::min())
        .member(u"yes", true)
        .member(u"hours", 1.5)
        .key(u"list")
        .beginArray()
        .value(qint64(1))
        .beginObject()
        .endObject()
        .beginArray()
        .endArray()
        .endArray()
        .endObject();
    const QByteArray bytes = json.take();
    EXPECT_TRUE(bytes.startsWith(R"({"text":"quote \" backslash \\ tab \t nl \n bell \u0007 )")) << bytes.constData();
    // The qint64 minimum, the boolean and 1.5 are written plainly, and empty containers as {} and
    // [].
    EXPECT_TRUE(bytes.endsWith(R"(,"min":-9223372036854775808,"yes":true,"hours":1.5,"list":[1,{},[]]})"))
        << bytes.constData();

    const JsonReader reader = JsonReader::fromBytes(bytes);
    QString expected = tricky;
    expected.replace(QChar(0xD800), QChar(0xFFFD)); // a lone surrogate has no UTF-8 form
    EXPECT_EQ(reader.string(QStringLiteral("text")), expected);
    EXPECT_EQ(reader.integer(QStringLiteral("min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reader.number(QStringLiteral("hours")), 1.5);
}

TEST(JsonWriter, EveryCharacterThatNeedsCareIsFoundAtAnyPositionOfAText)
{
    // The writer and the reader skip plain runs several characters at a time: a special character
    // must be seen wherever it falls in such a run, and a run must end exactly at the text's end.
    const QString specials[] = { QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"), QString(QChar(0x1F)),
        QString(QChar(0x7F)), QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("😀"), QString(QChar(0x100)) };
    for (const QString& special : specials) {
        // Sliding each special character through 0 to 17 leading letters and several trailing
        // lengths puts it at many offsets within a run, and the integer member after the text
        // checks that reading resumes at the right byte.
        for (int before = 0; before <= 17; ++before) {
            for (int after : { 0, 1, 3, 4, 9 }) {
                const QString text = QString(before, u'a') + special + QString(after, u'z');
                JsonWriter json;
                json.beginObject().member(u"t", text).member(u"n", qint64(1)).endObject();
                const QByteArray bytes = json.take();
                const JsonReader reader = JsonReader::fromBytes(bytes);
                EXPECT_EQ(reader.string(QStringLiteral("t")), text) << bytes.constData();
                EXPECT_EQ(reader.integer(QStringLiteral("n")), 1) << bytes.constData();
            }
        }
    }
    // Plain texts of every length up to two chunks, and member names of every such length.
    for (int length = 0; length <= 17; ++length) {
        const QString text(length, u'k');
        JsonWriter json;
        // Using the text as both name and value checks member names of each length as well as
        // string values.
        json.beginObject().member(text, text).endObject();
        const JsonReader reader = JsonReader::fromBytes(json.take());
        EXPECT_EQ(reader.string(text), text);
    }
}

TEST(JsonReader, RecordsWithNamesInChangingOrderReadEveryField)
{
    // The reader predicts the next member name from the previous record: a record that breaks the
    // pattern must still be read exactly.
    const JsonReader reader = JsonReader::fromBytes(
        R"({"list":[{"a":1,"b":2,"c":3},{"a":4,"b":5,"c":6},{"c":9,"a":7,"d":0,"b":8},{"b":11,"a":10,"c":12}]})");
    // The third record reorders the names and adds d, and the fourth swaps a and b again, so a
    // guess taken from the previous record misses at both.
    const QList<JsonReader> list = reader.nestedList(QStringLiteral("list"));
    ASSERT_EQ(list.size(), 4);
    const qint64 expected[][3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].integer(QStringLiteral("a")), expected[i][0]) << i;
        EXPECT_EQ(list[i].integer(QStringLiteral("b")), expected[i][1]) << i;
        EXPECT_EQ(list[i].integer(QStringLiteral("c")), expected[i][2]) << i;
    }
    EXPECT_EQ(list[2].integer(QStringLiteral("d")), 0);
}

TEST(JsonReader, ARepeatedNameReadsItsLastValueWhereverTheRepeatIs)
{
    // A repeat is read, not refused: the last value wins. Fields read in order are looked for
    // first where the previous one ended: a repeat further on must still win, however its name is
    // spelled and whatever lies between. The snake-case reading relies on the rule: keys that
    // convert to one field are a repeat, and one spelled like the field wins over converted ones.
    struct Case {
        const char* record; // its field reads 3
        JsonReader::Keys keys;
        const char* field;
    };
    using enum JsonReader::Keys;
    // Each row's field must read 3: a name written through an escape is the same name, a nested
    // object between the repeats does not hide the later one, and with FromSnakeCase is_on, IS_ON
    // and isOn all name isOn, the last isOn winning over a later is_on.
    const Case cases[] = {
        { R"({"a":1,"b":2,"a":3})", AsWritten, "a" },
        { R"({"a":1,"b":2,"\u0061":3})", AsWritten, "a" },
        { R"({"a":1,"n":{"a":2,"b":2},"a":3})", AsWritten, "a" },
        { R"({"\u0061":1,"b":2,"a":3})", AsWritten, "a" },
        { R"({"is_on":1,"b":2,"is_on":3})", FromSnakeCase, "isOn" },
        { R"({"is_on":1,"IS_ON":3})", FromSnakeCase, "isOn" },
        { R"({"isOn":1,"b":2,"isOn":3})", FromSnakeCase, "isOn" },
        { R"({"isOn":1,"is_on":2,"isOn":3,"is_on":4})", FromSnakeCase, "isOn" },
    };
    for (const Case& c : cases) {
        // The record appears twice in one list so the second copy is read after the reader has
        // already seen the first.
        const QByteArray list = QByteArray(R"({"list":[)") + c.record + ',' + c.record + "]}";
        for (const JsonReader& record : JsonReader::fromBytes(list, c.keys).nestedList(QStringLiteral("list")))
            EXPECT_EQ(record.integer(QString::fromLatin1(c.field)), 3) << c.record;
    }
}

TEST(JsonReader, MemberNamesOutliveTheirDocument)
{
    // keys() is taken from a document destroyed at the end of this statement, so the list must
    // hold its own copies of the names.
    const QStringList keys = JsonReader::fromBytes(R"({"alpha":1,"beta":2})").keys();
    const JsonReader converted
        = JsonReader::fromBytes(R"({"spent_date":"2025-03-04","isLocked":true})", JsonReader::Keys::FromSnakeCase);
    // Another document takes the memory the first ones had.
    const JsonReader other = JsonReader::fromBytes(R"({"zzzzz":1,"yyyy":2,"xxxxxxxx":3})");
    // These checks run after the other document was parsed, so names still pointing into freed
    // storage would show here as wrong text.
    EXPECT_EQ(keys, QStringList({ QStringLiteral("alpha"), QStringLiteral("beta") }));
    EXPECT_EQ(converted.keys(), QStringList({ QStringLiteral("spentDate"), QStringLiteral("isLocked") }));
    EXPECT_TRUE(converted.boolean(QStringLiteral("isLocked")));
    EXPECT_EQ(other.keys().size(), 3);
}

TEST(JsonValue, MemberNamesCopiedOutOfADocumentOutliveIt)
{
    // Names that repeat across records are kept once by their document; a copy must still own
    // its text once the document is gone. The units are read here rather than by Qt, whose own
    // code AddressSanitizer does not watch, so that a read of freed memory is reported.
    QStringList names;
    {
        const JsonValue document
            = JsonValue::parse(R"({"list":[{"alpha":1,"beta":2},{"alpha":3,"beta":4}],"n\u0061me":5})");
        for (const auto& member : document.objectValue())
            names.append(member.name());
        for (const JsonValue& record : document.member(u"list")->arrayValue()) {
            for (const auto& member : record.objectValue())
                names.append(member.name());
        }
    }
    std::vector<std::u16string> units;
    for (const QString& name : names)
        units.emplace_back(QStringView(name).utf16(), std::size_t(name.size()));
    const std::vector<std::u16string> expected { u"list", u"name", u"alpha", u"beta", u"alpha", u"beta" };
    EXPECT_EQ(units, expected);
}

TEST(JsonReader, ErrorsNameThePathOfTheBadValue)
{
    // Returns the JsonError description, or a marker text when the read succeeds, so a read that
    // fails to throw shows as a mismatch.
    const auto message = [](const char* json, const auto& read) {
        try {
            read(JsonReader::fromBytes(json));
        } catch (const JsonError& error) {
            return error.description();
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(message(R"({"list":[{"x":1},{"x":"2"}]})",
                  [](const JsonReader& r) {
                      for (const JsonReader& item : r.nestedList(QStringLiteral("list")))
                          item.integer(QStringLiteral("x"));
                  }),
        u"$.list[1].x: expected a whole number");
    // nestedList checks each item's type as it builds the list, so the 3 fails without any field
    // being read.
    EXPECT_EQ(message(R"({"list":[{},3]})", [](const JsonReader& r) { r.nestedList(QStringLiteral("list")); }),
        u"$.list[1]: expected an object");
    EXPECT_EQ(message(R"({"a":{"b":{"c":true}}})",
                  [](const JsonReader& r) {
                      r.nested(QStringLiteral("a")).nested(QStringLiteral("b")).string(QStringLiteral("c"));
                  }),
        u"$.a.b.c: expected a string");
    // A missing required member is reported at its would-be path with the word missing.
    EXPECT_EQ(message(R"({"a":{}})",
                  [](const JsonReader& r) { r.nested(QStringLiteral("a")).integer(QStringLiteral("gone")); }),
        u"$.a.gone: missing");
}

TEST(JsonReader, SnakeCaseKeysConvertToFieldNames)
{
    // Only keys with an underscore change: the first word is lower-cased, each later word gets a
    // capital first letter and the rest lowered, empty words between doubled underscores vanish,
    // and leading or trailing underscores stay. Letters beyond ASCII convert the same way, and a
    // word of digits is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "spent_date", "spentDate" },
        { "next_page", "nextPage" },
        { "hours_without_timer", "hoursWithoutTimer" },
        { "id", "id" },
        { "spentDate", "spentDate" }, // no underscore: unchanged
        { "IsLocked", "IsLocked" }, // no underscore: unchanged, case too
        { "IS_LOCKED", "isLocked" }, // first word lower-cased, later words capitalized
        { "is_LOCKED_now", "isLockedNow" },
        { "_is_locked_", "_isLocked_" }, // outer underscores stay
        { "__private", "__private" },
        { "a__b", "aB" }, // empty words vanish
        { "___", "___" },
        { "", "" },
        { "page_2", "page2" },
        { "über_größe", "überGröße" },
    };
    for (const auto& [key, field] : cases)
        EXPECT_EQ(JsonReader::convertFromSnakeCase(QString::fromUtf8(key)), QString::fromUtf8(field)) << key;
}

TEST(JsonReader, SnakeCaseReadersMatchConvertedKeysInNestedObjectsToo)
{
    // With FromSnakeCase every key is matched by its converted name, inside nested objects and
    // list items too, and the snake-case spelling is no longer found; islocked has no underscore,
    // so it stays a separate field.
    const JsonReader reader = JsonReader::fromBytes(
        R"({"is_locked":true,"client_ref":{"first_name":"Ada"},"task_list":[{"task_id":3}],"islocked":false})",
        JsonReader::Keys::FromSnakeCase);
    EXPECT_TRUE(reader.boolean(QStringLiteral("isLocked")));
    EXPECT_FALSE(reader.contains(QStringLiteral("is_locked")));
    EXPECT_EQ(reader.nested(QStringLiteral("clientRef")).string(QStringLiteral("firstName")), u"Ada");
    EXPECT_EQ(reader.nestedList(QStringLiteral("taskList"))[0].integer(QStringLiteral("taskId")), 3);

    // Two spellings of one field: the one already spelled like the field wins, whatever the order.
    for (const char* json : { R"({"is_locked":false,"isLocked":true})", R"({"isLocked":true,"is_locked":false})" }) {
        EXPECT_TRUE(JsonReader::fromBytes(json, JsonReader::Keys::FromSnakeCase).boolean(QStringLiteral("isLocked")))
            << json;
    }
    // Without FromSnakeCase, keys are matched only as written.
    EXPECT_FALSE(JsonReader::fromBytes(R"({"is_locked":true})").contains(QStringLiteral("isLocked")));
}

TEST(JsonReader, SnakeCaseReadersConvertNamesTheDocumentDoesNotShare)
{
    // Names with escapes, beyond ASCII, long ones and those past the first 64 distinct names of a
    // document are kept apart from the shared ones, and converted on their own.
    QByteArray json = R"({"with\u005fescape":1,"über_größe":2,")" + QByteArray(70, 'x') + R"(_tail":3)";
    for (int i = 0; i < 70; ++i)
        json += ",\"key_" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    json += R"(,"is_on":false,"isOn":true,"is\u005fon":false})";
    const JsonReader reader = JsonReader::fromBytes(json, JsonReader::Keys::FromSnakeCase);
    EXPECT_EQ(reader.integer(QStringLiteral("withEscape")), 1);
    EXPECT_EQ(reader.integer(QStringLiteral("überGröße")), 2);
    // The 70 x's and _tail convert to the same x's followed by Tail.
    EXPECT_EQ(reader.integer(QString(70, u'x') + QStringLiteral("Tail")), 3);
    for (int i = 0; i < 70; ++i)
        EXPECT_EQ(reader.integer(QStringLiteral("key%1").arg(i)), i) << i;
    // Past the shared names too, the spelling of the field wins over converted ones.
    EXPECT_TRUE(reader.boolean(QStringLiteral("isOn")));
}
