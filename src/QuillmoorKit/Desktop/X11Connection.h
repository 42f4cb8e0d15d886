#pragma once

#include <QList>

#include <xcb/xcb.h>

namespace quillmoor::X11Connection {

// Qt's own connection to the X server, or null when the application does not run on X11
// (Wayland, the offscreen platform, no application object).
xcb_connection_t* current();

// The root window of every screen of the connection.
QList<xcb_window_t> rootWindows(xcb_connection_t* connection);

} // namespace quillmoor::X11Connection
