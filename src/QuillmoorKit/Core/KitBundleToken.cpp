/*
 * Turns translation keys into user text and fills its placeholders. `text` and `plural` go through
 * the two `lookup` overloads into QCoreApplication::translate in the one context. `fill` then
 * reads the resulting format left to right, hands each '%' to readPlaceholder, and takes arguments
 * in order or by explicit position. A TextArgument converts on demand, so either kind of argument
 * suits either kind of placeholder.
 */
#include "Core/KitBundleToken.h"

#include <vector>

namespace quillmoor {

QString TextArgument::asText() const
{
    // A text comes back as is; an integer is written in decimal, so 42 given to "%@" prints 42.
    if (const auto* text = std::get_if<QString>(&m_value))
        return *text;
    return QString::number(std::get<qint64>(m_value));
}

qint64 TextArgument::asInteger() const
{
    // A text given to an integer placeholder is parsed with toLongLong, which gives 0 for a text
    // that is no number.
    if (const auto* number = std::get_if<qint64>(&m_value))
        return *number;
    return std::get<QString>(m_value).toLongLong();
}

namespace {

// Keys that are not English text carry a value of their own for languages whose table lacks them,
// so that no user ever sees the key itself.
struct DefaultValue {
    const char* key;
    const char* value;
};
constexpr DefaultValue defaultValues[] = {
    { "date.short", "%@ %lld %@" },
};

} // namespace

QString KitBundleToken::lookup(const char* key, const char* comment)
{
    const QString translated = QCoreApplication::translate(context, key, comment);
    // translate returns the key itself when the table has no entry; only then is defaultValues
    // searched, so a translated "date.short" is used over the default.
    if (translated == QLatin1StringView(key)) {
        for (const DefaultValue& entry : defaultValues) {
            if (qstrcmp(entry.key, key) == 0)
                return QString::fromUtf8(entry.value);
        }
    }
    return translated;
}

QString KitBundleToken::lookup(const char* key, const char* comment, qint64 count)
{
    // Qt picks a plural form from an int. A larger count keeps its last nine digits above a
    // billion, which is all that any language's plural rule reads of it.
    constexpr quint64 billion = 1'000'000'000;
    const quint64 magnitude = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    // 5,000,000,007 becomes 1,000,000,007, 1,234,567,890 stays as it is, and -3 becomes 3, so a
    // negative count takes the plural form of its magnitude.
    const int n = static_cast<int>(magnitude < billion ? magnitude : billion + magnitude % billion);
    return QCoreApplication::translate(context, key, comment, n);
}

namespace {

struct Placeholder {
    qsizetype length = 0; // characters taken from the format, 0 when this is no placeholder
    int position = 0; // 1-based explicit position, 0 for "next"
    bool zeroPad = false;
    int width = 0;
    bool isText = false; // "%@" rather than an integer conversion
};

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads "%[n$][0][width][l|ll|h|hh|q|z|j|t](d|i|u|@)" starting at `start` (which holds the '%').
Placeholder readPlaceholder(const QString& format, qsizetype start)
{
    Placeholder result;
    qsizetype i = start + 1;
    const qsizetype size = format.size();

    qsizetype digitsEnd = i;
    while (digitsEnd < size && isDigit(format[digitsEnd]))
        ++digitsEnd;
    // Digits become a position only when a '$' follows them; otherwise they are read again below
    // as the zero flag and width, as in "%02lld".
    if (digitsEnd > i && digitsEnd < size && format[digitsEnd] == u'$') {
        result.position = format.mid(i, digitsEnd - i).toInt();
        if (result.position <= 0)
            return {};
        i = digitsEnd + 1;
    }
    if (i < size && format[i] == u'0') {
        result.zeroPad = true;
        ++i;
    }
    while (i < size && isDigit(format[i])) {
        result.width = result.width * 10 + format[i].digitValue();
        // A width above 64 makes the sequence no placeholder, so "%99d" is copied as written.
        if (result.width > 64)
            return {};
        ++i;
    }
    while (i < size && QStringView(u"lhqzjt").contains(format[i]))
        ++i;
    if (i >= size)
        return {};
    const QChar conversion = format[i];
    if (conversion == u'@')
        result.isText = true;
    else if (conversion != u'd' && conversion != u'i' && conversion != u'u')
        return {};
    // The length runs from the '%' through the conversion: "%02lld" gives 6, which fill uses to
    // step past it.
    result.length = i + 1 - start;
    return result;
}

} // namespace

QString KitBundleToken::fill(const QString& format, std::initializer_list<TextArgument> arguments)
{
    const std::vector<TextArgument> values(arguments);
    QString out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        const Placeholder placeholder = readPlaceholder(format, i);
        // An explicit position does not advance `next`, so "%2$@ %@" takes the second argument and
        // then the first.
        const std::size_t index = placeholder.position > 0 ? std::size_t(placeholder.position - 1) : next;
        if (placeholder.length == 0 || index >= values.size()) {
            // A malformed placeholder, or one past the arguments, writes only the '%', and the
            // loop then copies the characters after it literally.
            out += c;
            continue;
        }
        if (placeholder.position == 0)
            ++next;
        const TextArgument& value = values[index];
        QString piece;
        if (placeholder.isText) {
            piece = value.asText();
        } else {
            const qint64 number = value.asInteger();
            piece = QString::number(number < 0 ? -static_cast<quint64>(number) : static_cast<quint64>(number));
            // The minus sign counts toward the width: "%03lld" with -5 pads the digits to "05" and
            // then prepends '-' to give "-05".
            const qsizetype digits = placeholder.width - (number < 0 ? 1 : 0);
            if (placeholder.zeroPad && piece.size() < digits)
                piece = QString(digits - piece.size(), u'0') + piece;
            if (number < 0)
                piece.prepend(u'-');
        }
        // Without the zero flag, any piece, text included, is right-aligned with spaces: "%4lld"
        // with 42 gives "  42".
        if (!placeholder.zeroPad && piece.size() < placeholder.width)
            piece = QString(placeholder.width - piece.size(), u' ') + piece;
        out += piece;
        i += placeholder.length - 1;
    }
    return out;
}

} // namespace quillmoor
