#include "Desktop/DesktopSession.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace quillmoor;

namespace {

QProcessEnvironment environment(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment result;
    for (const auto& [name, value] : variables)
        result.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return result;
}

} // namespace

TEST(DesktopSession, ChoosesXWaylandWhereItRunsAndNeverTrustsXInputOnWayland)
{
    using Kind = DesktopSession::Kind;
    struct Case {
        QProcessEnvironment environment;
        Kind kind;
        QByteArray platform;
        bool xSeesInput;
    };
    const Case cases[] = {
        // GNOME or KDE on Wayland with XWayland: Qt's X11 plugin, native Wayland when the X display
        // cannot be opened (no XAUTHORITY), and no X grab or idle counter.
        { environment({ { "XDG_SESSION_TYPE", "wayland" }, { "WAYLAND_DISPLAY", "wayland-0" }, { "DISPLAY", ":0" } }),
            Kind::wayland, "xcb;wayland", false },
        // A compositor without XWayland: native Wayland.
        { environment({ { "XDG_SESSION_TYPE", "wayland" }, { "WAYLAND_DISPLAY", "wayland-0" } }), Kind::wayland,
            "wayland", false },
        { environment({ { "WAYLAND_DISPLAY", "wayland-1" }, { "DISPLAY", ":1" } }), Kind::wayland, "xcb;wayland",
            false },
        { environment({ { "XDG_SESSION_TYPE", "WAYLAND" } }), Kind::wayland, "wayland", false },
        // The user's own choice of plugin stands.
        { environment({ { "XDG_SESSION_TYPE", "wayland" }, { "DISPLAY", ":0" }, { "QT_QPA_PLATFORM", "wayland" } }),
            Kind::wayland, "", false },
        // X11 sessions, and X servers alone (Xvfb), keep Qt's choice and use X for everything.
        { environment({ { "XDG_SESSION_TYPE", "x11" }, { "DISPLAY", ":0" } }), Kind::x11, "", true },
        { environment({ { "XDG_SESSION_TYPE", "x11" }, { "DISPLAY", ":0" }, { "WAYLAND_DISPLAY", "wayland-0" } }),
            Kind::x11, "", true },
        { environment({ { "DISPLAY", ":99" } }), Kind::x11, "", true },
        { environment({ { "XDG_SESSION_TYPE", "tty" } }), Kind::unknown, "", false },
        { environment({ { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" } }), Kind::unknown, "", false },
    };
    for (const Case& c : cases) {
        const DesktopSession session = DesktopSession::fromEnvironment(c.environment);
        const std::string shown = c.environment.toStringList().join(u' ').toStdString();
        EXPECT_EQ(session.kind, c.kind) << shown;
        EXPECT_EQ(session.platformPlugin(), c.platform) << shown;
        EXPECT_EQ(session.xServerSeesInput(), c.xSeesInput) << shown;
    }
}
