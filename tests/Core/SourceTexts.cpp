/*
 * Finds every KitBundleToken::text, lookup and plural call in C++ source text and reads its key
 * and optional comment from string literals. scan first blanks comments with withoutComments,
 * which steps over string and character literals through literalEnd so comment markers inside them
 * survive, and keeps newlines so a call's line number matches the file. For each call,
 * readLiterals joins adjacent literals and unescapes ordinary ones with unescaped. A call whose
 * arguments cannot be read this way is listed as unreadable instead. scanFolder runs scan over
 * each .cpp and .h file beneath a folder and merges the results.
 */
#include "SourceTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quillmoor::test {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The identifier or number that ends just before `position`.
QStringView tokenBefore(const QString& text, qsizetype position)
{
    // Dots count too, so for 0.5'0 the token is "0.5", whose leading digit marks a separator; for
    // u8R" the token is u8R.
    qsizetype start = position;
    while (start > 0 && (isWordChar(text[start - 1]) || text[start - 1] == u'.'))
        --start;
    return QStringView(text).mid(start, position - start);
}

bool isRawPrefix(QStringView token)
{
    return token == u"R" || token == u"u8R" || token == u"uR" || token == u"UR" || token == u"LR";
}

// Where the literal that opens at `quote` (a '"' or '\'') ends, just past its closing quote.
qsizetype literalEnd(const QString& text, qsizetype quote)
{
    const QChar mark = text[quote];
    // A raw literal ends only at ')' plus its delimiter plus '"': for R"x(a"b)x" the closing is
    // )x", so the inner quote does not end it.
    if (mark == u'"' && isRawPrefix(tokenBefore(text, quote))) {
        const qsizetype open = text.indexOf(u'(', quote);
        // A raw literal with no '(' or no closing consumes the rest of the text.
        if (open < 0)
            return text.size();
        const QString closing = u')' + text.mid(quote + 1, open - quote - 1) + u'"';
        const qsizetype end = text.indexOf(closing, open);
        return end < 0 ? text.size() : end + closing.size();
    }
    qsizetype i = quote + 1;
    // A backslash skips the character after it, so \" does not close the literal; a newline ends
    // an unclosed ordinary literal.
    while (i < text.size() && text[i] != mark && text[i] != u'\n')
        i += text[i] == u'\\' ? 2 : 1;
    // Clamped because a trailing backslash can step i one past the end.
    return std::min(i + 1, text.size());
}

// The source with every comment turned into blanks (lines kept), literals untouched.
QString withoutComments(const QString& source)
{
    QString out = source;
    qsizetype i = 0;
    while (i < out.size()) {
        const QChar c = out[i];
        if (c == u'"') {
            i = literalEnd(out, i);
        } else if (c == u'\'') {
            // A quote inside a number is a digit separator (1'000), not a character literal.
            const QStringView token = tokenBefore(out, i);
            if (!token.isEmpty() && token.front().isDigit())
                ++i;
            else
                i = literalEnd(out, i);
        } else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'/') {
            // The newline is left in place so later lines keep their numbers.
            while (i < out.size() && out[i] != u'\n')
                out[i++] = u' ';
        } else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'*') {
            // An unclosed block comment is blanked to the end; newlines inside it are kept for the
            // same reason.
            const qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; i < stop; ++i) {
                if (out[i] != u'\n')
                    out[i] = u' ';
            }
        } else {
            ++i;
        }
    }
    return out;
}

qsizetype skipSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// The value of an ordinary literal's body; nothing for an escape this reader does not know.
std::optional<QString> unescaped(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\') {
            out += body[i];
            continue;
        }
        // A body ending in a lone backslash cannot be read.
        if (++i >= body.size())
            return std::nullopt;
        switch (body[i].unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'"':
            out += u'"';
            break;
        case u'\'':
            out += u'\'';
            break;
        case u'\\':
            out += u'\\';
            break;
        case u'?':
            out += u'?';
            break;
        // Any other escape, such as \x41 or \0, gives nothing, which later marks the call
        // unreadable.
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Reads one or more adjacent string literals from `i` on. `i` moves past them when they were read.
std::optional<QString> readLiterals(const QString& text, qsizetype& i, bool& unreadable)
{
    // \G anchors each match at i, so only a literal that follows i after white space is read;
    // capture 2 is non-empty for a raw literal.
    static const QRegularExpression opening(QStringLiteral(R"(\G\s*(u8|u|U|L)?(R)?")"));
    std::optional<QString> value;
    for (;;) {
        const QRegularExpressionMatch m = opening.match(text, i);
        // Gives nullopt when no literal stands at i at all; after one or more, the joined value.
        if (!m.hasMatch())
            return value;
        const qsizetype quote = m.capturedEnd() - 1;
        const qsizetype end = literalEnd(text, quote);
        std::optional<QString> piece;
        if (m.capturedLength(2) > 0) {
            const qsizetype open = text.indexOf(u'(', quote);
            const qsizetype delimiter = open - quote - 1;
            // Raw bodies are taken verbatim between '(' and ')delimiter"': for R"x(ab)x" with the
            // quote at 1, open is 3, delimiter 1 and end 9, so the length is 9-3-1-1-2 = 2, giving
            // "ab".
            piece = text.mid(open + 1, end - open - 1 - delimiter - 2);
        } else {
            piece = unescaped(QStringView(text).mid(quote + 1, end - quote - 2));
        }
        // An unreadable piece still joins as empty so reading goes on past it; the flag alone
        // marks the call.
        if (!piece)
            unreadable = true;
        value = value.value_or(QString()) + piece.value_or(QString());
        i = end;
    }
}

} // namespace

SourceTexts SourceTexts::scan(const QString& source, const QString& fileName)
{
    // \b keeps names that merely end in KitBundleToken from matching; white space may stand around
    // the ::.
    static const QRegularExpression call(QStringLiteral(R"(\bKitBundleToken\s*::\s*(text|lookup|plural)\s*\()"));
    const QString text = withoutComments(source);
    SourceTexts result;
    QRegularExpressionMatchIterator calls = call.globalMatch(text);
    while (calls.hasNext()) {
        const QRegularExpressionMatch m = calls.next();
        const QString where = fileName + u':' + QString::number(text.left(m.capturedStart()).count(u'\n') + 1);
        qsizetype i = m.capturedEnd();
        bool unreadable = false;
        const std::optional<QString> key = readLiterals(text, i, unreadable);
        std::optional<QString> comment;
        i = skipSpace(text, i);
        // A comment is read only after a readable key followed by a comma.
        if (key && i < text.size() && text[i] == u',') {
            i = skipSpace(text, i + 1);
            comment = readLiterals(text, i, unreadable);
            if (!comment) {
                static const QRegularExpression null(QStringLiteral(R"(\Gnullptr\b)"));
                if (null.match(text, i).hasMatch())
                    i += 7;
                else
                    unreadable = true;
            }
            i = skipSpace(text, i);
        }
        // After the key, and the comment if any, the next character must be ',' or ')': a key
        // followed by + or by another expression makes the call unreadable.
        if (!key || unreadable || i >= text.size() || (text[i] != u',' && text[i] != u')')) {
            result.unreadable.append(where);
            continue;
        }
        // plural is true only for the plural call; text and lookup both give plain texts.
        result.texts.append({ *key, comment, m.captured(1) == u"plural", where });
    }
    return result;
}

SourceTexts SourceTexts::scanFolder(const QString& folder)
{
    SourceTexts all;
    QDirIterator files(
        folder, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The lookup functions themselves take their key as a parameter.
        if (QFileInfo(path).baseName() == u"KitBundleToken")
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened is listed by its full path, not as file:line.
            all.unreadable.append(path);
            continue;
        }
        // Content is decoded as UTF-8, and places are named relative to folder.
        const SourceTexts found = scan(QString::fromUtf8(file.readAll()), QDir(folder).relativeFilePath(path));
        all.texts += found.texts;
        all.unreadable += found.unreadable;
    }
    return all;
}

} // namespace quillmoor::test
