/*
 * Tests URLSchemeHandler, which writes a desktop entry that starts the program on URLs of its
 * scheme and makes that entry the scheme's default handler. desktopEntry builds the entry text
 * from a program path and returns empty bytes for a path that is not absolute, is empty, or holds
 * a newline. install writes the entry under places.dataHome. It then runs places.xdgMime with
 * XDG_CONFIG_HOME set to configHome, or, when xdgMime is empty, edits mimeapps.list in configHome
 * itself. The helpers at the top read entries and files and write files for these checks.
 */
#include "Desktop/URLSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

// Returns the first Exec= line. That line belongs to the [Desktop Entry] group, because it comes
// before the action groups. The result is empty when there is no Exec line.
QByteArray execLine(const QByteArray& entry)
{
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line;
    }
    return {};
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. Permissions are set only when given, so the default leaves the
// file mode as created.
bool write(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && (permissions == QFile::Permissions() || file.setPermissions(permissions));
}

TEST(URLSchemeHandler, TheEntryStartsTheAppOnTheURL)
{
    const QByteArray entry = URLSchemeHandler::desktopEntry(QStringLiteral("/usr/bin/quillmoor"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nMimeType=x-scheme-handler/quillmoor;\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_EQ(execLine(entry), "Exec=/usr/bin/quillmoor %u");
    // The launcher's quick-add action starts the same program.
    EXPECT_TRUE(entry.contains("\n[Desktop Action quick-add]\nName=Quick Add\nExec=/usr/bin/quillmoor --quick-add\n"));
}

TEST(URLSchemeHandler, TheProgramPathIsQuotedAndEscapedForTheExecLine)
{
    // A path with a space or a reserved character is double-quoted. Inside the quotes, a
    // backslash, quote or dollar gets a backslash, and the whole value is then escaped as a
    // string, which doubles each backslash. A percent is doubled as a field code. For example, a"b
    // becomes "a\\"b".
    const std::pair<const char*, const char*> cases[] = {
        { "/opt/Quill moor/quillmoor", R"(Exec="/opt/Quill moor/quillmoor" %u)" },
        { "/opt/100%/quillmoor", "Exec=/opt/100%%/quillmoor %u" },
        { "/home/a\"b/quillmoor", R"(Exec="/home/a\\"b/quillmoor" %u)" },
        { "/opt/$HOME/quillmoor", R"(Exec="/opt/\\$HOME/quillmoor" %u)" },
        { "/opt/back\\slash/quillmoor", R"(Exec="/opt/back\\\\slash/quillmoor" %u)" },
        { "/opt/it's;here/quillmoor", R"(Exec="/opt/it's;here/quillmoor" %u)" },
        { "/opt/é/quillmoor", "Exec=/opt/é/quillmoor %u" },
    };
    for (const auto& [path, line] : cases)
        EXPECT_EQ(execLine(URLSchemeHandler::desktopEntry(QString::fromUtf8(path))), QByteArray(line)) << path;

    // Relative paths, a path with a newline and the empty path all give an empty entry, because
    // none of them can start an absolute program from one Exec line.
    for (const char* path : { "quillmoor", "bin/quillmoor", "/opt/new\nline/quillmoor", "" })
        EXPECT_EQ(URLSchemeHandler::desktopEntry(QString::fromUtf8(path)), QByteArray()) << path;
}

class URLSchemeHandlerInstall : public ::testing::Test {
protected:
    QTemporaryDir home;
    // Both folders live in a temporary directory. The empty xdgMime makes install edit
    // mimeapps.list itself.
    URLSchemeHandler::Places places { home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("config")),
        {} };
    QString entryPath = places.dataHome + QStringLiteral("/applications/quillmoor.desktop");
    QString mimeapps = places.configHome + QStringLiteral("/mimeapps.list");
};

TEST_F(URLSchemeHandlerInstall, RunsXdgMimeWithTheUsersFolders)
{
    // A stand-in for xdg-mime that notes how it was called.
    const QString record = home.filePath(QStringLiteral("called"));
    places.xdgMime = home.filePath(QStringLiteral("xdg-mime"));
    // The script writes its arguments and the XDG_CONFIG_HOME it saw into record, so the test sees
    // both the command and the environment install gives it.
    ASSERT_TRUE(write(places.xdgMime,
        "#!/bin/sh\necho \"$@\" > '" + record.toUtf8() + "'\necho \"$XDG_CONFIG_HOME\" >> '" + record.toUtf8() + "'\n",
        QFile::ReadOwner | QFile::ExeOwner));

    ASSERT_TRUE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
    EXPECT_EQ(contents(entryPath), URLSchemeHandler::desktopEntry(QStringLiteral("/usr/bin/quillmoor")));
    EXPECT_EQ(
        contents(record), "default quillmoor.desktop x-scheme-handler/quillmoor\n" + places.configHome.toUtf8() + '\n');

    // A nonzero exit, and then a program path that does not exist, must each make install report
    // failure.
    ASSERT_TRUE(write(places.xdgMime, "#!/bin/sh\nexit 3\n", QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
    places.xdgMime = home.filePath(QStringLiteral("missing"));
    EXPECT_FALSE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
}

TEST_F(URLSchemeHandlerInstall, WithoutXdgMimeTheDefaultIsWrittenIntoMimeapps)
{
    ASSERT_TRUE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
    EXPECT_TRUE(QFileInfo::exists(entryPath));
    EXPECT_EQ(contents(mimeapps), "[Default Applications]\nx-scheme-handler/quillmoor=quillmoor.desktop;\n");

    // Another handler chosen before is replaced; everything else stays as it was.
    ASSERT_TRUE(write(mimeapps,
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/https=browser.desktop;\nx-scheme-handler/quillmoor = other.desktop;\n\n[Removed "
        "Associations]\n"));
    ASSERT_TRUE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
    EXPECT_EQ(contents(mimeapps),
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/https=browser.desktop;\nx-scheme-handler/quillmoor=quillmoor.desktop;\n\n[Removed "
        "Associations]\n");

    // The group has no line for the scheme and no final newline. The new line goes right after the
    // header, and the rewritten file ends with a newline.
    ASSERT_TRUE(write(mimeapps, "[Default Applications]\ntext/html=browser.desktop;"));
    ASSERT_TRUE(URLSchemeHandler::install(QStringLiteral("/usr/bin/quillmoor"), places));
    EXPECT_EQ(contents(mimeapps),
        "[Default Applications]\nx-scheme-handler/quillmoor=quillmoor.desktop;\ntext/html=browser.desktop;\n");
}

TEST_F(URLSchemeHandlerInstall, APathThatCannotStartTheAppInstallsNothing)
{
    // A relative program path is refused before anything is written.
    EXPECT_FALSE(URLSchemeHandler::install(QStringLiteral("quillmoor"), places));
    EXPECT_FALSE(QFileInfo::exists(entryPath));
    EXPECT_FALSE(QFileInfo::exists(mimeapps));
}

TEST(URLSchemeHandler, PlacesFollowTheXdgVariables)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // Puts both variables back even when an expectation fails.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("XDG_CONFIG_HOME", configHome);
    });
    qputenv("XDG_DATA_HOME", "/somewhere/data");
    // Under the XDG base directory rules a relative XDG_CONFIG_HOME is ignored, so the default
    // under the home folder is expected, while the absolute data path is taken as given.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    const URLSchemeHandler::Places places = URLSchemeHandler::userPlaces();
    EXPECT_EQ(places.dataHome, u"/somewhere/data");
    EXPECT_EQ(places.configHome, QDir::homePath() + QStringLiteral("/.config"));
}

} // namespace
} // namespace quillmoor
