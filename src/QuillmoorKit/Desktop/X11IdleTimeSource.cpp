/*
 * Reports the X server's time since the last user input through the MIT-SCREEN-SAVER extension, on
 * the connection that X11Connection::current() gives. The constructor only logs whether the
 * extension is there. idleSeconds asks afresh on each call and reads 0 whenever the connection,
 * the extension, a root window or the reply is missing.
 */
#include "Desktop/X11IdleTimeSource.h"

#include "Desktop/Logging.h"
#include "Desktop/X11Connection.h"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace quillmoor {

X11IdleTimeSource::X11IdleTimeSource()
{
    xcb_connection_t* connection = X11Connection::current();
    const xcb_query_extension_reply_t* extension
        = connection ? xcb_get_extension_data(connection, &xcb_screensaver_id) : nullptr;
    if (extension && extension->present)
        qCInfo(lcDesktop) << "Idle time comes from the X server's time since the last input (MIT-SCREEN-SAVER)";
    else
        qCWarning(lcDesktop).nospace() << "No source of this desktop gives the idle time ("
                                       << (connection ? "the X server has no MIT-SCREEN-SAVER" : "no X11 connection")
                                       << "); only sleep counts as time away";
}

double X11IdleTimeSource::idleSeconds()
{
    xcb_connection_t* connection = X11Connection::current();
    if (!connection)
        return 0;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    const QList<xcb_window_t> roots = X11Connection::rootWindows(connection);
    if (!extension || !extension->present || roots.isEmpty())
        return 0;
    // The idle time is the server's, whichever screen is asked.
    xcb_screensaver_query_info_reply_t* reply
        = xcb_screensaver_query_info_reply(connection, xcb_screensaver_query_info(connection, roots.first()), nullptr);
    if (!reply)
        return 0;
    // The server counts in milliseconds: 90500 gives 90.5 seconds.
    const double seconds = reply->ms_since_user_input / 1000.0;
    // xcb hands back a malloc'd reply that the caller frees.
    std::free(reply);
    return seconds;
}

} // namespace quillmoor
