/*
 * Answers whether a compositing manager runs by asking the X server whether anyone owns the
 * compositing selection of screen 0, unless a fixed answer was set. Without an X connection the
 * answer is true.
 */
#include "UI/Compositing.h"

#include "Desktop/X11Connection.h"
#include "UI/Logging.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quillmoor::Compositing {

namespace {

// Empty means ask the server; the static lives as long as the program.
std::optional<bool>& fixed()
{
    static std::optional<bool> value;
    return value;
}

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

bool active()
{
    // Nothing is cached: every call without an override queries the server again.
    if (fixed())
        return *fixed();
    xcb_connection_t* connection = X11Connection::current();
    if (!connection)
        return true;
    const int screen = 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const ReplyPtr<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    // A failed atom lookup answers false, so panels lose their clear margins rather than show them
    // black.
    if (!atom) {
        qCWarning(lcUi)
            << "Could not look up the compositing manager's selection; drawing panels without clear margins";
        return false;
    }
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // A missing reply and a selection with no owner both count as no compositing manager.
    const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
    qCDebug(lcUi) << "Compositing manager running:" << composited;
    return composited;
}

void setOverride(std::optional<bool> active)
{
    fixed() = active;
}

} // namespace quillmoor::Compositing
