#include "UI/FloatingPanel.h"

#include "Desktop/DesktopSession.h"
#include "Desktop/X11Connection.h"
#include "UI/Accessibility.h"
#include "UI/FocusOrder.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quillmoor {

namespace {

xcb_atom_t intern(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Qt names no window flag for "not in the taskbar or pager" or "on every desktop", so the states
// and the desktop are written on the window before it is mapped, beside the states Qt writes
// itself (which it adds to what it finds). Window managers clear both when a window is withdrawn,
// so this runs at every show.
void floatOverEveryDesktop(QWidget* window)
{
    xcb_connection_t* connection = X11Connection::current();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    for (const char* name : { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" }) {
        const xcb_atom_t atom = intern(connection, name);
        if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
            atoms.push_back(atom);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
        static_cast<uint32_t>(atoms.size()), atoms.data());
    // A panel left open (the away-time question) stays in sight when the user changes desktops.
    const uint32_t everyDesktop = 0xFFFFFFFF;
    const xcb_atom_t desktop = intern(connection, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(connection);
}

} // namespace

FloatingPanel::FloatingPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Also while it is a popup window (the popover on X11).
    Accessibility::keepInApplication(this);
    applyFlags();
}

void FloatingPanel::setAcceptsKey(bool acceptsKey)
{
    if (acceptsKey == m_acceptsKey)
        return;
    m_acceptsKey = acceptsKey;
    applyFlags();
}

void FloatingPanel::setClosesOnClickOutside(bool closes)
{
    if (closes == m_closesOnClickOutside)
        return;
    m_closesOnClickOutside = closes;
    applyFlags();
}

bool FloatingPanel::popupOutsideClicks(const DesktopSession& session, const QString& platformName)
{
    return platformName == u"xcb" && session.kind == DesktopSession::Kind::x11;
}

void FloatingPanel::applyFlags()
{
    const bool popup
        = m_closesOnClickOutside && popupOutsideClicks(DesktopSession::current(), QGuiApplication::platformName());
    Qt::WindowFlags flags = (popup ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
        | Qt::NoDropShadowWindowHint;
    if (!m_acceptsKey)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating, !m_acceptsKey);
}

bool FloatingPanel::focusNextPrevChild(bool next)
{
    return FocusOrder::move(this, next);
}

void FloatingPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The action may hide this panel and drop the view that saw the key: run a copy.
    if (const auto cancel = onCancel)
        cancel();
}

void FloatingPanel::showEvent(QShowEvent* event)
{
    // A spontaneous show event reports the mapping that has happened already.
    if (!event->spontaneous())
        floatOverEveryDesktop(this);
    QWidget::showEvent(event);
}

} // namespace quillmoor
