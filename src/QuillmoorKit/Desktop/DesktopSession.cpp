/*
 * Reads the session type and the display variables from an environment and derives from them which
 * Qt platform plugins to ask for.
 */
#include "Desktop/DesktopSession.h"

namespace quillmoor {

DesktopSession DesktopSession::fromEnvironment(const QProcessEnvironment& environment)
{
    // An empty value counts the same as an unset variable.
    const auto set = [&](const char* name) { return !environment.value(QString::fromLatin1(name)).isEmpty(); };
    DesktopSession session;
    session.hasXServer = set("DISPLAY");
    session.platformChosen = set("QT_QPA_PLATFORM");
    // logind's word first; without it, which display servers can be reached.
    const QString type = environment.value(QStringLiteral("XDG_SESSION_TYPE")).toLower();
    // The type is compared case-insensitively. XDG_SESSION_TYPE=tty with WAYLAND_DISPLAY set gives
    // wayland; with only DISPLAY it gives x11; with neither, the kind stays unknown.
    if (type == u"wayland" || (type != u"x11" && set("WAYLAND_DISPLAY")))
        session.kind = Kind::wayland;
    else if (type == u"x11" || session.hasXServer)
        session.kind = Kind::x11;
    return session;
}

QByteArray DesktopSession::platformPlugin() const
{
    if (platformChosen || kind != Kind::wayland)
        return {};
    return hasXServer ? QByteArrayLiteral("xcb;wayland") : QByteArrayLiteral("wayland");
}

} // namespace quillmoor
