#include "Core/AppLanguage.h"
#include "Core/KitBundleToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <type_traits>

using namespace quillmoor;

namespace {

// lupdate reads the keys from the calls: what is not a string literal must not compile.
static_assert(std::is_constructible_v<TextLiteral, const char (&)[6]>);
static_assert(std::is_constructible_v<TextLiteral, std::nullptr_t>);
static_assert(!std::is_constructible_v<TextLiteral, const char*>);
static_assert(!std::is_constructible_v<TextLiteral, QString>);
static_assert(!std::is_constructible_v<TextLiteral, const char8_t (&)[6]>);

// One message of a .ts table.
struct TableMessage {
    QString context;
    QString key;
    QString comment; // "" for none: Qt treats both alike
    bool plural = false;
    bool finished = true;
    bool shipped = true; // vanished and obsolete messages are not
    QStringList values; // one, or one per plural form
    QString where; // the first place lupdate found it, when it says so
};

struct Table {
    bool readable = false;
    QList<TableMessage> messages;
};

// `folder` is where the table lies: lupdate writes the places of keys relative to it.
Table readTable(QXmlStreamReader& xml, const QString& folder = QString())
{
    Table table;
    QString context;
    TableMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"message")
            table.messages.append(message);
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            message = { context, {}, {}, attributes.value(QLatin1StringView("numerus")) == u"yes", true, true, {}, {} };
        } else if (xml.name() == u"location") {
            if (message.where.isEmpty()) {
                message.where
                    = QDir::cleanPath(folder + u'/' + attributes.value(QLatin1StringView("filename")).toString()) + u':'
                    + attributes.value(QLatin1StringView("line")).toString();
            }
        } else if (xml.name() == u"source") {
            message.key = xml.readElementText();
        } else if (xml.name() == u"comment") {
            message.comment = xml.readElementText();
        } else if (xml.name() == u"translation") {
            const auto type = attributes.value(QLatin1StringView("type"));
            message.finished = type.isEmpty();
            message.shipped = type != u"vanished" && type != u"obsolete";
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

Table readTableFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    return readTable(xml, QFileInfo(path).absolutePath());
}

QString tablePath(const QString& language)
{
    return QStringLiteral(QUILLMOOR_SOURCE_DIR "/translations/quillmoor_") + language + QStringLiteral(".ts");
}

using Identity = std::pair<QString, QString>; // key, comment

Identity identity(const TableMessage& message)
{
    return { message.key, message.comment };
}

// What the code looks up, each key once, from lupdate's reading of the text() and the plural() calls.
struct Lookups {
    std::map<Identity, TableMessage> byIdentity;
    // Qt finds a text by its key and comment alone: one of them cannot be both a plural and not.
    QStringList lookedUpBothWays;
};

Lookups lookups(const Table& texts, const Table& plurals)
{
    Lookups result;
    // A key looked up both ways counts as the plural the tables hold it as.
    for (const Table* table : { &plurals, &texts }) {
        for (const TableMessage& message : table->messages) {
            const auto [at, added] = result.byIdentity.emplace(identity(message), message);
            if (!added && at->second.plural != message.plural)
                result.lookedUpBothWays.append(message.where + QStringLiteral(" and ") + at->second.where);
        }
    }
    return result;
}

// Where a shipped table falls short of what the code looks up.
struct TableGaps {
    QStringList missing; // looked up, but not in the table, or in it as the other kind (plural or not)
    QStringList unused; // in the table, but no longer looked up
    QStringList untranslated; // without a finished value in every plural form

    bool operator==(const TableGaps&) const = default;
};

// English values are the keys themselves: an English table needs the forms of its plurals only.
TableGaps gapsOf(const Table& table, const Lookups& lookedUp, bool everyKeyTranslated)
{
    TableGaps gaps;
    std::map<Identity, const TableMessage*> held;
    for (const TableMessage& message : table.messages) {
        if (message.shipped && message.context == QLatin1StringView(KitBundleToken::context))
            held.emplace(identity(message), &message);
        else
            gaps.unused.append(message.context + u'/' + message.key);
    }
    for (const auto& [id, text] : lookedUp.byIdentity) {
        const auto found = held.find(id);
        if (found == held.end() || found->second->plural != text.plural) {
            gaps.missing.append(text.where.isEmpty() ? text.key : text.key + QStringLiteral("  (") + text.where + u')');
            continue;
        }
        const TableMessage& message = *found->second;
        if ((everyKeyTranslated || message.plural)
            && (!message.finished || message.values.isEmpty() || message.values.contains(QString())))
            gaps.untranslated.append(message.key);
    }
    for (const auto& [id, message] : held) {
        if (!lookedUp.byIdentity.contains(id))
            gaps.unused.append(message->key);
    }
    return gaps;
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

std::string lines(const QStringList& list)
{
    return list.join(u'\n').toStdString();
}

TEST(TableGapsTest, NamesTheKeysATableLacksHoldsInVainOrLeavesUntranslated)
{
    const auto table = [](const QString& messages) {
        QXmlStreamReader xml(QStringLiteral("<TS version=\"2.1\" language=\"de\"><context><name>Quillmoor</name>")
            + messages + QStringLiteral("</context></TS>"));
        return readTable(xml);
    };
    const QString start = QStringLiteral("<message><source>Start a timer</source>"
                                         "<translation>Timer starten</translation></message>");
    const QString drop = QStringLiteral("<message><source>Drop %@</source><comment>Button</comment>"
                                        "<translation>%@ verwerfen</translation></message>");
    const QString hours = QStringLiteral("<message numerus=\"yes\"><source>%lld hours</source><translation>"
                                         "<numerusform>%lld Stunde</numerusform><numerusform>%lld Stunden</numerusform>"
                                         "</translation></message>");
    const Table code = table(start + drop + hours);
    const Lookups lookedUp = lookups(code, {});
    ASSERT_EQ(lookedUp.byIdentity.size(), 3u);

    struct Case {
        const char* name;
        QString messages;
        bool everyKeyTranslated;
        TableGaps expected;
    };
    const Case cases[] = {
        { "complete", start + drop + hours, true, {} },
        { "a key missing", start + hours, true, { { QStringLiteral("Drop %@") }, {}, {} } },
        { "a key under another comment",
            start + hours + QString(drop).replace(QStringLiteral("Button"), QStringLiteral("Knopf")), true,
            { { QStringLiteral("Drop %@") }, { QStringLiteral("Drop %@") }, {} } },
        { "a plural held as a plain text",
            start + drop
                + QStringLiteral("<message><source>%lld hours</source><translation>Stunden</translation></message>"),
            true, { { QStringLiteral("%lld hours") }, {}, {} } },
        { "a key no longer looked up, and a vanished one",
            start + drop + hours
                + QStringLiteral("<message><source>Gone</source><translation>Weg</translation></message>"
                                 "<message><source>Start a timer</source><comment>Old</comment>"
                                 "<translation type=\"vanished\">Alt</translation></message>"),
            true, { {}, { QStringLiteral("Quillmoor/Start a timer"), QStringLiteral("Gone") }, {} } },
        { "an unfinished translation",
            start + hours
                + QString(drop).replace(
                    QStringLiteral("<translation>"), QStringLiteral("<translation type=\"unfinished\">")),
            true, { {}, {}, { QStringLiteral("Drop %@") } } },
        { "an empty plural form",
            start + drop + QString(hours).replace(QStringLiteral("%lld Stunde<"), QStringLiteral("<")), true,
            { {}, {}, { QStringLiteral("%lld hours") } } },
        { "English needs only the forms of its plurals",
            QString(start).replace(
                QStringLiteral("<translation>Timer starten"), QStringLiteral("<translation type=\"unfinished\">"))
                + QString(hours).replace(QStringLiteral("%lld Stunde<"), QStringLiteral("<")) + drop,
            false, { {}, {}, { QStringLiteral("%lld hours") } } },
    };
    for (const Case& c : cases) {
        const Table shipped = table(c.messages);
        ASSERT_TRUE(shipped.readable) << c.name;
        EXPECT_EQ(gapsOf(shipped, lookedUp, c.everyKeyTranslated), c.expected) << c.name;
    }
}

class TranslationCoverage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        texts = readTableFile(QStringLiteral(QUILLMOOR_EXTRACTED_TEXTS));
        plurals = readTableFile(QStringLiteral(QUILLMOOR_EXTRACTED_PLURALS));
        looked = lookups(texts, plurals);
    }

    static inline Table texts;
    static inline Table plurals;
    static inline Lookups looked;
};

TEST_F(TranslationCoverage, LupdateReadsTheLookupsOfTheCodeEachOneWay)
{
    ASSERT_TRUE(texts.readable && plurals.readable);
    // An empty reading would make every other check pass.
    EXPECT_TRUE(looked.byIdentity.contains({ QStringLiteral("Start a timer"), QString() }));
    const auto minutes = looked.byIdentity.find(
        { QStringLiteral("%lld minutes"), QStringLiteral("A duration read by screen readers.") });
    ASSERT_NE(minutes, looked.byIdentity.end());
    EXPECT_TRUE(minutes->second.plural);
    EXPECT_TRUE(looked.lookedUpBothWays.isEmpty()) << lines(looked.lookedUpBothWays);
}

TEST_F(TranslationCoverage, EveryShippedTableHoldsExactlyTheKeysTheCodeLooksUpTranslated)
{
    const QStringList languages = AppLanguage::shippedLanguages();
    ASSERT_TRUE(languages.contains(QStringLiteral("de")));
    for (const QString& language : languages) {
        const Table table = readTableFile(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        const bool english = language == u"en";
        const TableGaps gaps = gapsOf(table, looked, !english);
        const std::string name = "quillmoor_" + language.toStdString() + ".ts";
        EXPECT_TRUE(gaps.missing.isEmpty()) << name
                                            << " lacks keys the code looks up (run `cmake --build build "
                                               "--target update_translations`):\n"
                                            << lines(gaps.missing);
        EXPECT_TRUE(gaps.unused.isEmpty()) << name
                                           << " holds keys the code no longer looks up (run "
                                              "`cmake --build build --target update_translations`):\n"
                                           << lines(gaps.unused);
        EXPECT_TRUE(gaps.untranslated.isEmpty()) << name << " has no finished translation of:\n"
                                                 << lines(gaps.untranslated);

        // The compiled table is what users get: a plural needs its singular and its plural form.
        QTranslator compiled;
        ASSERT_TRUE(compiled.load(QStringLiteral(":/i18n/quillmoor_") + language + QStringLiteral(".qm"))) << name;
        QStringList notCompiled;
        for (const auto& [id, text] : looked.byIdentity) {
            const QByteArray key = id.first.toUtf8();
            const QByteArray comment = id.second.toUtf8();
            const bool present = text.plural
                ? !compiled.translate(KitBundleToken::context, key, comment, 1).isEmpty()
                    && !compiled.translate(KitBundleToken::context, key, comment, 5).isEmpty()
                : english || !compiled.translate(KitBundleToken::context, key, comment).isEmpty();
            if (!present)
                notCompiled.append(id.first);
        }
        EXPECT_TRUE(notCompiled.isEmpty()) << "quillmoor_" << language.toStdString() << ".qm lacks:\n"
                                           << lines(notCompiled);
    }
}

TEST_F(TranslationCoverage, TranslationsFillTheArgumentsTheirKeysName)
{
    for (const QString& language : AppLanguage::shippedLanguages()) {
        const Table table = readTableFile(tablePath(language));
        ASSERT_TRUE(table.readable) << tablePath(language).toStdString();
        for (const TableMessage& message : table.messages) {
            const auto text = looked.byIdentity.find(identity(message));
            if (text == looked.byIdentity.end())
                continue;
            // "date.short" is no English text: its default value, which a lookup without the comment
            // finds in no table, names its arguments.
            const QString format = message.key == u"date.short" ? KitBundleToken::text("date.short") : message.key;
            const Placeholders expected = placeholdersOf(format);
            for (const QString& value : message.values) {
                if (value.isEmpty())
                    continue; // English without a value of its own: the key is shown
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
    for (const auto& [id, text] : looked.byIdentity) {
        if (macWording.match(text.key).hasMatch())
            found.append(text.where + u' ' + text.key);
    }
    for (const QString& language : AppLanguage::shippedLanguages()) {
        for (const TableMessage& message : readTableFile(tablePath(language)).messages) {
            for (const QString& value : message.values) {
                if (macWording.match(value).hasMatch())
                    found.append(language + u' ' + value);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << lines(found);
}

} // namespace
