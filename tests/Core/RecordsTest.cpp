/*
 * Tests the small record and naming helpers: how a task name is softened and joined with a client
 * name under the interface language, how a profile's display name is built, the string keys for
 * project/task pairs and entries, and whether equality covers each field of an entry and a catalog
 * project. The naming tests run in the LanguageTest fixture because AppLanguage::setCode changes
 * the result; the record tests need no fixture.
 */
#include "Core/AppLanguage.h"
#include "Core/Catalog.h"
#include "Core/LocalEntry.h"
#include "Core/Naming.h"
#include "Core/PairOption.h"
#include "Core/Profile.h"

#include <QRegularExpression>

#include "support/LanguageTest.h"

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

using NamingTest = test::LanguageTest;

} // namespace

TEST_F(NamingTest, SoftTaskLowersOnlyACapitalFollowedByALowerCaseLetter)
{
    // Each pair is an input name and its expected softened form. Only a leading capital followed
    // by a lower-case letter is lowered, so acronyms such as "UX" or "3D", single letters, a
    // capital followed by a combining mark, and capitals with no lower-case form stay as they are.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("Design review"), QStringLiteral("design review") },
        { QStringLiteral("Design Review"), QStringLiteral("design Review") },
        { QStringLiteral("UX audit"), QStringLiteral("UX audit") },
        { QStringLiteral("iOS release"), QStringLiteral("iOS release") },
        { QStringLiteral("3D model"), QStringLiteral("3D model") }, { QStringLiteral("A"), QStringLiteral("A") },
        { QString(), QString() }, { QStringLiteral("Ärger"), QStringLiteral("ärger") }, // precomposed capital
        { QStringLiteral("A\u0308rger"), QStringLiteral("A\u0308rger") }, // decomposed: second scalar is a mark
        { QStringLiteral("Ǆemal"), QStringLiteral("ǆemal") }, // title-case-able capital (Lu)
        { QStringLiteral("ǅemal"), QStringLiteral("ǆemal") }, // title case letter (Lt)
        { QStringLiteral("İstanbul trip"), QStringLiteral("i\u0307stanbul trip") }, // full, not Turkish, lower-casing
        { QStringLiteral("𝐀bc"), QStringLiteral("𝐀bc") }, // mathematical bold A is Lu but has no lower case
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(Naming::softTask(name), expected) << name.toStdString();
}

TEST_F(NamingTest, GermanKeepsEveryName)
{
    // Both the plain and the regional German codes are checked; under either, softTask leaves the
    // name unchanged and detail keeps the capital.
    for (const char* code : { "de", "de-AT" }) {
        AppLanguage::setCode(QString::fromLatin1(code));
        EXPECT_EQ(Naming::softTask(QStringLiteral("Design review")), u"Design review");
        EXPECT_EQ(Naming::detail(QStringLiteral("Acme"), QStringLiteral("Design review")), u"Acme, Design review");
    }
}

TEST_F(NamingTest, DetailJoinsClientAndSoftenedTask)
{
    // With an empty client, detail returns the task as given, with no comma and no softening; the
    // task is softened only after a client.
    EXPECT_EQ(Naming::detail(QString(), QStringLiteral("Design review")), u"Design review");
    EXPECT_EQ(Naming::detail(QStringLiteral("Acme"), QStringLiteral("Design review")), u"Acme, design review");

    LocalEntry entry;
    entry.clientName = QStringLiteral("Acme");
    entry.taskName = QStringLiteral("Logo");
    // LocalEntry::detail builds the same text from its clientName and taskName fields.
    EXPECT_EQ(entry.detail(), u"Acme, logo");
}

TEST(Records, ProfileNameSkipsEmptyParts)
{
    // Each tuple is first name, last name and expected name. Empty parts are skipped, but inner
    // whitespace is kept, so " Jane " and "Doe" give two spaces between them.
    const std::tuple<QString, QString, QString> cases[] = {
        { QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("Jane Doe") },
        { QString(), QStringLiteral("Doe"), QStringLiteral("Doe") },
        { QStringLiteral("Jane"), QString(), QStringLiteral("Jane") },
        { QString(), QString(), QString() },
        { QStringLiteral(" Jane "), QStringLiteral("Doe"), QStringLiteral(" Jane  Doe") },
    };
    for (const auto& [first, last, expected] : cases) {
        Profile profile;
        profile.firstName = first;
        profile.lastName = last;
        EXPECT_EQ(profile.name(), expected);
    }
}

TEST(Records, PairKeyIsProjectColonTask)
{
    PairOption option;
    option.projectId = 12;
    option.taskId = 345;
    EXPECT_EQ(option.id(), u"12:345");
    // pairKey formats the ids as given, negative and zero included, in the same "project:task"
    // form as the usage map keys.
    EXPECT_EQ(PairOption::pairKey(-1, 0), u"-1:0");
}

TEST(Records, EntryKeys)
{
    // A server key is the id prefixed with "e". A local key has the shape of an upper-case
    // hexadecimal UUID without braces, and two calls give different keys.
    EXPECT_EQ(LocalEntry::serverKey(4711), u"e4711");
    const QString key = LocalEntry::newLocalKey();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(key)
                    .hasMatch())
        << key.toStdString();
    EXPECT_NE(key, LocalEntry::newLocalKey());
}

TEST(Records, EqualityCoversEveryField)
{
    LocalEntry entry;
    entry.key = QStringLiteral("e1");
    entry.createdAt = QDateTime::fromSecsSinceEpoch(1000, Qt::UTC);

    LocalEntry withError = entry;
    withError.error = QString();
    EXPECT_NE(entry, withError); // an empty message is still a message

    LocalEntry withSegment = entry;
    withSegment.segmentStart = entry.createdAt;
    EXPECT_NE(entry, withSegment);

    EXPECT_EQ(entry, LocalEntry(entry));

    // A code set to an empty string differs from no code at all, and a default-built Catalog
    // equals Catalog::empty.
    CatalogProject project { 1, QStringLiteral("Logo"), std::nullopt, 2, QStringLiteral("Acme"), {} };
    CatalogProject coded = project;
    coded.code = QStringLiteral("");
    EXPECT_NE(project, coded);
    EXPECT_EQ(Catalog::empty, Catalog {});
}
