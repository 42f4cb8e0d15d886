#pragma once

#include <QByteArray>
#include <QString>

// Registers the app with the desktop as the handler of its "quillmoor" URLs, so the browser's
// sign-in redirect starts `quillmoor <url>` (which hands the URL to the running app).
namespace quillmoor::URLSchemeHandler {

inline constexpr const char* desktopFileName = "quillmoor.desktop";
inline constexpr const char* mimeType = "x-scheme-handler/quillmoor";

// Where a user's desktop entries and default applications live.
struct Places {
    QString dataHome; // $XDG_DATA_HOME: the entry goes to <dataHome>/applications
    QString configHome; // $XDG_CONFIG_HOME: mimeapps.list
    QString xdgMime; // the xdg-mime program; empty: mimeapps.list is edited here instead
};

// This user's places, from the XDG variables and their defaults; xdg-mime as found on PATH.
Places userPlaces();

// The app's desktop entry (dist/quillmoor.desktop) with its Exec line starting `executable`
// (an absolute path) on the URL. Empty when the path cannot be written into an Exec line.
QByteArray desktopEntry(const QString& executable);

// Writes the desktop entry into <dataHome>/applications and makes it the user's default handler
// of "x-scheme-handler/quillmoor". False when any step failed.
bool install(const QString& executable, const Places& places = userPlaces());

} // namespace quillmoor::URLSchemeHandler
