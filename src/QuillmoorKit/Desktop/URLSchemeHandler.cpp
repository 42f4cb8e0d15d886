/*
 * Installs the app as the user's handler of its URL scheme. userPlaces finds the XDG data and
 * config folders and the xdg-mime program. desktopEntry rewrites the bundled desktop entry's Exec
 * lines so they start a given absolute executable. install writes that entry into the applications
 * folder, then makes it the default through xdg-mime when it was found, or by editing
 * mimeapps.list directly when it was not. Every file is written through QSaveFile, so the old file
 * stays whole until the new one is complete.
 */
#include "Desktop/URLSchemeHandler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

namespace quillmoor::URLSchemeHandler {

namespace {

// An unset, empty or relative value falls back to the home default; for example
// XDG_CONFIG_HOME="cfg" gives "<home>/.config".
QString xdgFolder(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + u'/' + fallbackUnderHome;
}

// One argument of an Exec line: quoted when it holds a reserved character, with the quoting's
// own escapes, then the escapes every value of a desktop entry gets.
std::optional<QString> execArgument(const QString& argument)
{
    // A control character cannot be written into an Exec argument at all, so it makes desktopEntry
    // return empty.
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    // Quoting is added only when needed, so a plain path such as /usr/bin/quillmoor passes
    // unchanged.
    const bool quote = std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); });
    QString out;
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
    }
    if (quote)
        out = u'"' + out + u'"';
    // Doubling runs after quoting, so the backslashes just added are doubled too. For example
    // "/opt/a b/q$" becomes "/opt/a b/q\$" in quotes, then "/opt/a b/q\\$". Each "%" is doubled so
    // Exec does not read it as a field code.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'%', QStringLiteral("%%"));
    return out;
}

bool writeAtomically(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    // A failed open, a short write or a failed commit leaves any existing file at `path` as it
    // was.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

// Sets the default handler in mimeapps.list, keeping every other line as it was.
bool setDefault(const QString& configHome)
{
    const QString path = configHome + QStringLiteral("/mimeapps.list");
    QByteArrayList lines;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        // The final newline would leave an empty last element, and without removing it each save
        // would add a blank line.
        lines = existing.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }

    const QByteArray section = "[Default Applications]";
    const QByteArray entry = QByteArray(mimeType) + '=' + desktopFileName + ';';
    qsizetype sectionAt = -1;
    qsizetype end = lines.size();
    // sectionAt is the first "[Default Applications]" header, and end is the next header after it,
    // or the line count when none follows.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith('[')) {
            if (sectionAt >= 0) {
                end = i;
                break;
            }
            if (line == section)
                sectionAt = i;
        }
    }
    // With no such section, one is appended, separated by a blank line unless the file was empty
    // or missing.
    if (sectionAt < 0) {
        if (!lines.isEmpty())
            lines.append(QByteArray());
        lines.append(section);
        lines.append(entry);
    } else {
        bool replaced = false;
        // Every line in the section whose key is the scheme's type is replaced, so duplicate keys
        // all end up as the same entry.
        for (qsizetype i = sectionAt + 1; i < end; ++i) {
            const QByteArray key = lines[i].left(lines[i].indexOf('=')).trimmed();
            if (key == mimeType) {
                lines[i] = entry;
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(sectionAt + 1, entry);
    }
    // mkpath creates the config folder when the user has none yet.
    return QDir().mkpath(configHome) && writeAtomically(path, lines.join('\n') + '\n');
}

} // namespace

Places userPlaces()
{
    // findExecutable returns an empty string when xdg-mime is not on PATH, and install then takes
    // the mimeapps.list path.
    return { xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")),
        xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")),
        QStandardPaths::findExecutable(QStringLiteral("xdg-mime")) };
}

QByteArray desktopEntry(const QString& executable)
{
    const std::optional<QString> program = execArgument(executable);
    QFile file(QStringLiteral(":/dist/quillmoor.desktop"));
    // Empty when the path is relative, cannot be quoted, or the bundled entry cannot be read.
    if (!QDir::isAbsolutePath(executable) || !program || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = file.readAll().split('\n');
    // Every Exec line (the app's, and its quick-add action's) starts this program with its own arguments.
    const QByteArray command = "Exec=quillmoor ";
    // Only lines starting with "Exec=quillmoor " change: the program name is replaced and the rest
    // of the line is kept as it was.
    for (QByteArray& line : lines) {
        if (line.startsWith(command))
            line = "Exec=" + program->toUtf8() + ' ' + line.mid(command.size());
    }
    // The split kept the resource's trailing newline as an empty last element, so the join
    // restores it.
    return lines.join('\n');
}

bool install(const QString& executable, const Places& places)
{
    const QByteArray entry = desktopEntry(executable);
    const QString applications = places.dataHome + QStringLiteral("/applications");
    // A failure here stops before any default is set, but a desktop entry already written stays in
    // place.
    if (entry.isEmpty() || !QDir().mkpath(applications)
        || !writeAtomically(applications + u'/' + QString::fromLatin1(desktopFileName), entry))
        return false;

    if (places.xdgMime.isEmpty())
        return setDefault(places.configHome);

    // xdg-mime knows the desktop's own ways; it is told where this user's files are.
    QProcess process;
    // The child gets the whole environment with the two folders overridden, so xdg-mime writes to
    // the same places the entry went to, even when `places` differs from the environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), places.dataHome);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), places.configHome);
    process.setProcessEnvironment(environment);
    process.start(places.xdgMime,
        { QStringLiteral("default"), QString::fromLatin1(desktopFileName), QString::fromLatin1(mimeType) });
    // Waits at most ten seconds; a timeout, a crash or a nonzero exit counts as failure.
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace quillmoor::URLSchemeHandler
