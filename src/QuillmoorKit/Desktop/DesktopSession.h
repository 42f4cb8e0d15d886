#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

namespace quillmoor {

// The graphical session the app runs in, as its environment says at start, and what follows from
// it for the choice of Qt's platform plugin and of the desktop services.
struct DesktopSession {
    enum class Kind { x11, wayland, unknown };

    Kind kind = Kind::unknown;
    // An X server is reachable (DISPLAY): the session's own, or XWayland beside a compositor.
    bool hasXServer = false;
    // The user chose Qt's platform plugin (QT_QPA_PLATFORM); that choice stands.
    bool platformChosen = false;

    bool operator==(const DesktopSession&) const = default;

    static DesktopSession fromEnvironment(const QProcessEnvironment& environment);
    static DesktopSession current() { return fromEnvironment(QProcessEnvironment::systemEnvironment()); }

    // The platform plugins to ask Qt for, the first that starts wins; empty to leave Qt's own
    // choice. On Wayland, XWayland when it is there: native Wayland windows cannot be placed, kept on
    // top or kept out of the task bar. Native Wayland after it, for an X display that cannot be
    // opened (DISPLAY set without XAUTHORITY, as in systemd user units or under sudo -u).
    QByteArray platformPlugin() const;

    // Whether the X server sees the user's input, so that its key grab and idle counter work: on an
    // X11 session only. Under XWayland a grab hears keys only while an X window has focus.
    bool xServerSeesInput() const { return kind == Kind::x11; }
};

} // namespace quillmoor
