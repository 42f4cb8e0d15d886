/*
 * Writes EWMH properties on a panel's window through Qt's X connection, and asks whether a
 * compositing manager owns its selection. floatOverEveryDesktop reads the window's current
 * _NET_WM_STATE atoms, adds skip-taskbar and skip-pager once each and writes the list back whole.
 * It then puts the window on every desktop and flushes. blendsWindows looks at the owner of screen
 * 0's _NET_WM_CM_S selection. Each atom is interned anew on each call, one round trip apiece.
 */
#include "Desktop/X11WindowSystem.h"

#include "Desktop/Logging.h"
#include "Desktop/X11Connection.h"

#include <QByteArray>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quillmoor {

namespace {

// Frees an xcb reply with std::free when it leaves scope, early returns included; a null reply is
// left alone.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The atom named `name`; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t intern(xcb_connection_t* connection, const QByteArray& name)
{
    // only_if_exists is 0, so the server creates an atom it lacks; XCB_ATOM_NONE then comes only
    // from a missing reply.
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void X11WindowSystem::floatOverEveryDesktop(QWindow& window)
{
    xcb_connection_t* connection = X11Connection::current();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    // The length is counted in 32-bit units, so up to 1024 atoms are read.
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    // No reply, or a property of another type or format, leaves the list empty, so only the skip
    // states are written.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes, hence the division to get a count of atoms.
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    for (const char* name : { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" }) {
        const xcb_atom_t atom = intern(connection, name);
        // An atom already present is not added twice.
        if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    // REPLACE writes the whole list, which is why the states read above were kept in it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
    // A panel left open (the away-time question) stays in sight when the user changes desktops.
    const uint32_t everyDesktop = 0xFFFFFFFF;
    const xcb_atom_t desktop = intern(connection, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    // No reply is awaited here, so the requests are pushed out now.
    xcb_flush(connection);
}

bool X11WindowSystem::blendsWindows() const
{
    xcb_connection_t* connection = X11Connection::current();
    if (!connection)
        return true;
    const int screen = 0;
    const xcb_atom_t selection = intern(connection, "_NET_WM_CM_S" + QByteArray::number(screen));
    if (selection == XCB_ATOM_NONE) {
        qCWarning(lcDesktop)
            << "Could not look up the compositing manager's selection; drawing panels without clear margins";
        // A selection that cannot be named counts as no compositing.
        return false;
    }
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    // A missing reply counts as not composited, like an unowned selection.
    const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
    qCDebug(lcDesktop) << "Compositing manager running:" << composited;
    return composited;
}

} // namespace quillmoor
