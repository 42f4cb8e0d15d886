/*
 * Reaches Qt's X11 connection through Qt's native interface, returning null unless an application
 * runs on X11 with a working connection, and lists every screen's root window from the connection
 * setup.
 */
#include "Desktop/X11Connection.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace quillmoor::X11Connection {

xcb_connection_t* current()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

QList<xcb_window_t> rootWindows(xcb_connection_t* connection)
{
    QList<xcb_window_t> roots;
    // rem counts the screens still ahead; xcb_screen_next advances.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem > 0; xcb_screen_next(&it))
        roots.append(it.data->root);
    return roots;
}

} // namespace quillmoor::X11Connection
