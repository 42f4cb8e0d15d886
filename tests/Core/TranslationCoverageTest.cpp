#include "Core/AppLanguage.h"
#include "Core/KitBundleToken.h"

#include "SourceTexts.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quillmoor;
using test::SourceText;
using test::SourceTexts;

namespace {

// One message of a .ts table.
struct TableMessage {
    QString context;
    QString key;
    std::optional<QString> comment;
    bool plural = false;
    bool finished = true;
    QStringList values; // one, or one per plural form
};

struct Table {
    bool readable = false;
    QList<TableMessage> messages;
};

Table readTable(const QString& path)
{
    QFile file(path);
    Table table;
    if (!file.open(QIODevice::ReadOnly))
        return table;
    QXmlStreamReader xml(&file);
    QString context;
    TableMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"message")
            table.messages.append(message);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            message = { context, {}, std::nullopt, xml.attributes().value(QLatin1StringView("numerus")) == u"yes", true,
                {} };
        } else if (xml.name() == u"source") {
            message.key = xml.readElementText();
        } else if (xml.name() == u"comment") {
            message.comment = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // Obsolete and vanished messages are not shipped; unfinished ones are no translation yet.
            message.finished = xml.attributes().value(QLatin1StringView("type")).isEmpty();
            if (!message.plural)
                message.values.append(xml.readElementText());
        } else if (xml.name() == u"numerusform") {
            message.values.append(xml.readElementText());
        } else if (xml.name() != u"TS" && xml.name() != u"context") {
            xml.skipCurrentElement();
        }
    }
    table.readable = !xml.hasError();
    return table;
}

QString tablePath(const QString& language)
{
    return QStringLiteral(QUILLMOOR_SOURCE_DIR "/translations/quillmoor_") + language + QStringLiteral(".ts");
}

using Identity = std::pair<QString, QString>; // key, comment ("" for none: Qt treats both alike)

Identity identity(const QString& key, const std::optional<QString>& comment)
{
    return { key, comment.value_or(QString()) };
}

// What the code looks up, each key once, with whether it is looked up as a plural.
struct Lookups {
    std::map<Identity, SourceText> byIdentity;
    QStringList conflicts;
};

Lookups lookups(const SourceTexts& scanned)
{
    Lookups result;
    for (const SourceText& text : scanned.texts) {
        const auto [at, added] = result.byIdentity.emplace(identity(text.key, text.comment), text);
        if (!added && at->second.plural != text.plural)
            result.conflicts.append(text.where + QStringLiteral(" and ") + at->second.where);
    }
    return result;
}

// A .ts message to paste for a key a table lacks.
QString messageToAdd(const SourceText& text)
{
    const auto escaped
        = [](const QString& t) { return t.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")); };
    QString out = text.plural ? QStringLiteral("    <message numerus=\"yes\">\n") : QStringLiteral("    <message>\n");
    out += QStringLiteral("        <source>") + escaped(text.key) + QStringLiteral("</source>\n");
    if (text.comment)
        out += QStringLiteral("        <comment>") + escaped(*text.comment) + QStringLiteral("</comment>\n");
    out += text.plural
        ? QStringLiteral("        <translation><numerusform></numerusform><numerusform></numerusform></translation>\n")
        : QStringLiteral("        <translation></translation>\n");
    return out + QStringLiteral("    </message>  <!-- ") + text.where + QStringLiteral(" -->\n");
}

// The argument each placeholder of a format takes, by position, and whether it is a text ("%@")
// or an integer ("%lld"): the reading of KitBundleToken::fill.
struct Placeholders {
    std::map<int, QChar> kinds; // argument index -> '@' or 'd'
    bool consistent = true; // no argument read as two kinds
};

Placeholders placeholdersOf(const QString& format)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(%%|%(?:([1-9][0-9]*)\$)?0?[0-9]*[lhqzjt]*([@diu]))"));
    Placeholders result;
    int next = 0;
    QRegularExpressionMatchIterator found = placeholder.globalMatch(format);
    while (found.hasNext()) {
        const QRegularExpressionMatch m = found.next();
        if (m.captured(0) == u"%%")
            continue;
        const int index = m.capturedLength(1) > 0 ? m.captured(1).toInt() - 1 : next++;
        const QChar kind = m.captured(2) == u"@" ? u'@' : u'd';
        const auto [at, added] = result.kinds.emplace(index, kind);
        if (!added && at->second != kind)
            result.consistent = false;
    }
    return result;
}

class TranslationCoverage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scanned = new SourceTexts(SourceTexts::scanFolder(QStringLiteral(QUILLMOOR_SOURCE_DIR "/src")));
        looked = new Lookups(lookups(*scanned));
    }
    static void TearDownTestSuite()
    {
        delete looked;
        delete scanned;
    }

    static SourceTexts* scanned;
    static Lookups* looked;
};

SourceTexts* TranslationCoverage::scanned = nullptr;
Lookups* TranslationCoverage::looked = nullptr;

TEST(SourceTextsScan, ReadsKeysCommentsAndPluralsAsTheCompilerDoes)
{
    struct Case {
        const char* name;
        QString source;
        QList<SourceText> texts;
        qsizetype unreadable = 0;
    };
    const Case cases[] = {
        { "a key alone", QStringLiteral(R"(KitBundleToken::text("Undo");)"),
            { { QStringLiteral("Undo"), std::nullopt, false, "f:1" } } },
        { "a comment and arguments, over lines",
            QStringLiteral("x;\nKitBundleToken::text(\n    \"Drop %@\",\n    \"Button\", away);"),
            { { QStringLiteral("Drop %@"), QStringLiteral("Button"), false, "f:2" } } },
        { "no comment but arguments", QStringLiteral(R"(KitBundleToken::text("Save on %@, %@", nullptr, a, b))"),
            { { QStringLiteral("Save on %@, %@"), std::nullopt, false, "f:1" } } },
        { "adjacent literals are one key",
            QStringLiteral(R"(KitBundleToken::text("Your sign-in " "ended.", "The " u8"comment"))"),
            { { QStringLiteral("Your sign-in ended."), QStringLiteral("The comment"), false, "f:1" } } },
        { "escapes", QStringLiteral(R"(KitBundleToken::text("Quillmoor's \"page\"\n"))"),
            { { QStringLiteral("Quillmoor's \"page\"\n"), std::nullopt, false, "f:1" } } },
        { "a plural", QStringLiteral(R"(KitBundleToken::plural("%lld hours", "Spoken.", h))"),
            { { QStringLiteral("%lld hours"), QStringLiteral("Spoken."), true, "f:1" } } },
        { "a lookup", QStringLiteral(R"(KitBundleToken::lookup("date.short"))"),
            { { QStringLiteral("date.short"), std::nullopt, false, "f:1" } } },
        { "calls in comments are no lookups",
            QStringLiteral("// KitBundleToken::text(\"Gone\")\n/* KitBundleToken::text(\"Gone\") */ "
                           "KitBundleToken::text(\"Kept\")"),
            { { QStringLiteral("Kept"), std::nullopt, false, "f:2" } } },
        { "comment marks and quotes inside literals",
            QStringLiteral("a(u'\"'); b(\"//\"); c(1'000'000); d('\\''); KitBundleToken::text(\"Open https://x\")"),
            { { QStringLiteral("Open https://x"), std::nullopt, false, "f:1" } } },
        { "a raw literal with quotes and comment marks",
            QStringLiteral("p(R\"(\"//\" /*)\"); KitBundleToken::text(\"After\")"),
            { { QStringLiteral("After"), std::nullopt, false, "f:1" } } },
        { "a key from a variable", QStringLiteral("KitBundleToken::text(key)"), {}, 1 },
        { "a comment from a variable", QStringLiteral(R"(KitBundleToken::text("Key", comment))"), {}, 1 },
        { "a key built from pieces", QStringLiteral(R"(KitBundleToken::text("Key" + suffix))"), {}, 1 },
    };
    for (const Case& c : cases) {
        const SourceTexts found = SourceTexts::scan(c.source, QStringLiteral("f"));
        EXPECT_EQ(found.texts, c.texts) << c.name;
        EXPECT_EQ(found.unreadable.size(), c.unreadable) << c.name;
    }
}

TEST_F(TranslationCoverage, EveryLookupNamesItsKeyAndCommentAsLiterals)
{
    EXPECT_TRUE(scanned->unreadable.isEmpty()) << scanned->unreadable.join(u'\n').toStdString();
    // The code does look texts up: an empty scan would make every other check pass.
    EXPECT_GT(looked->byIdentity.size(), 100u);
    EXPECT_TRUE(looked->byIdentity.contains(identity(QStringLiteral("Start a timer"), std::nullopt)));
    // Qt finds a text by its key and comment alone: one of them cannot be both a plural and not.
    EXPECT_TRUE(looked->conflicts.isEmpty()) << looked->conflicts.join(u'\n').toStdString();
}

TEST_F(TranslationCoverage, EveryShippedLanguageHasATableForEveryKeyTheCodeLooksUp)
{
    const QStringList languages = AppLanguage::shippedLanguages();
    ASSERT_TRUE(languages.contains(QStringLiteral("de")));
    for (const QString& language : languages) {
        // English values are the keys themselves: its table holds only what differs.
        if (language == u"en")
            continue;
        QTranslator shipped;
        ASSERT_TRUE(shipped.load(QStringLiteral(":/i18n/quillmoor_") + language + QStringLiteral(".qm")))
            << language.toStdString();
        const Table table = readTable(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        std::map<Identity, TableMessage> finished;
        for (const TableMessage& message : table.messages) {
            if (message.finished && message.context == QLatin1StringView(KitBundleToken::context))
                finished.emplace(identity(message.key, message.comment), message);
        }
        QString missing;
        for (const auto& [id, text] : looked->byIdentity) {
            const QByteArray key = text.key.toUtf8();
            const QByteArray comment = text.comment.value_or(QString()).toUtf8();
            // The compiled table is what users get; a plural needs its singular and its plural form.
            bool translated = finished.contains(id);
            if (text.plural) {
                translated = translated && !shipped.translate(KitBundleToken::context, key, comment, 1).isEmpty()
                    && !shipped.translate(KitBundleToken::context, key, comment, 5).isEmpty();
            } else {
                translated = translated && !shipped.translate(KitBundleToken::context, key, comment).isEmpty();
            }
            if (!translated)
                missing += messageToAdd(text);
        }
        EXPECT_TRUE(missing.isEmpty()) << "quillmoor_" << language.toStdString() << ".ts lacks:\n"
                                       << missing.toStdString();
    }
}

TEST_F(TranslationCoverage, NoTableHoldsAKeyTheCodeNoLongerLooksUp)
{
    for (const QString& language : AppLanguage::shippedLanguages()) {
        const Table table = readTable(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        QStringList unused;
        for (const TableMessage& message : table.messages) {
            if (message.context != QLatin1StringView(KitBundleToken::context)
                || !looked->byIdentity.contains(identity(message.key, message.comment))) {
                unused.append(message.context + u'/' + message.key + QStringLiteral(" // ")
                    + message.comment.value_or(QString()));
            }
        }
        EXPECT_TRUE(unused.isEmpty()) << "quillmoor_" << language.toStdString() << ".ts:\n"
                                      << unused.join(u'\n').toStdString();
    }
}

TEST_F(TranslationCoverage, KeysLookedUpAsPluralsArePluralMessagesWithEveryForm)
{
    for (const QString& language : AppLanguage::shippedLanguages()) {
        const Table table = readTable(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        std::map<Identity, TableMessage> messages;
        for (const TableMessage& message : table.messages)
            messages.emplace(identity(message.key, message.comment), message);
        // English and German have a singular and a plural form.
        const qsizetype forms = 2;
        for (const auto& [id, text] : looked->byIdentity) {
            const auto message = messages.find(id);
            if (message == messages.end()) {
                // The English key is the plural form; the singular needs the table.
                EXPECT_FALSE(text.plural) << language.toStdString() << " lacks the plural " << text.key.toStdString();
                continue;
            }
            EXPECT_EQ(message->second.plural, text.plural) << language.toStdString() << ": " << text.key.toStdString();
            if (text.plural) {
                EXPECT_EQ(message->second.values.size(), forms)
                    << language.toStdString() << ": " << text.key.toStdString();
            }
        }
    }
}

TEST_F(TranslationCoverage, TranslationsFillTheArgumentsTheirKeysName)
{
    for (const QString& language : AppLanguage::shippedLanguages()) {
        const Table table = readTable(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        for (const TableMessage& message : table.messages) {
            const auto text = looked->byIdentity.find(identity(message.key, message.comment));
            if (text == looked->byIdentity.end())
                continue;
            // "date.short" is no English text: its default value names its arguments.
            const QString format = message.key == u"date.short" ? KitBundleToken::lookup("date.short") : message.key;
            const Placeholders expected = placeholdersOf(format);
            for (const QString& value : message.values) {
                const Placeholders actual = placeholdersOf(value);
                const std::string where
                    = language.toStdString() + ": " + message.key.toStdString() + " -> " + value.toStdString();
                EXPECT_TRUE(actual.consistent) << where;
                for (const auto& [index, kind] : actual.kinds) {
                    const auto named = expected.kinds.find(index);
                    EXPECT_TRUE(named != expected.kinds.end() && named->second == kind) << where;
                }
                // Every argument shows, except that a plural form may say its count in words ("one").
                for (const auto& [index, kind] : expected.kinds) {
                    if (!(text->second.plural && index == 0)) {
                        EXPECT_TRUE(actual.kinds.contains(index)) << where;
                    }
                }
            }
        }
    }
}

TEST_F(TranslationCoverage, NoTextNamesTheMacOrShowsItsKeyGlyphs)
{
    // The client name the service registered ("Quillmoor for Mac") is filled in, never a key.
    static const QRegularExpression macWording(QStringLiteral(R"(\bMac\b|[\x{2303}\x{2325}\x{2318}])"));
    QStringList found;
    for (const auto& [id, text] : looked->byIdentity) {
        if (macWording.match(text.key).hasMatch())
            found.append(text.where + u' ' + text.key);
    }
    for (const QString& language : AppLanguage::shippedLanguages()) {
        for (const TableMessage& message : readTable(tablePath(language)).messages) {
            for (const QString& value : message.values) {
                if (macWording.match(value).hasMatch())
                    found.append(language + u' ' + value);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace
