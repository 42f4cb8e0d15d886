#pragma once

#include <QList>
#include <QProcess>
#include <QStringList>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>

namespace quillmoor::test {

// Runs xdotool against the test's X server (input arrives as if typed by the user); true when it
// succeeded.
inline bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A second client of the X server, apart from Qt's own connection.
class OtherX11Client {
public:
    OtherX11Client()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherX11Client() { xcb_disconnect(m_connection); }
    OtherX11Client(const OtherX11Client&) = delete;
    OtherX11Client& operator=(const OtherX11Client&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    // Grabs the key on the root window; false when the server refuses (another client holds it).
    bool grabKey(xcb_keycode_t keycode, uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(m_connection,
            xcb_grab_key_checked(
                m_connection, 0, root(), modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    void ungrabKey(xcb_keycode_t keycode, uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, keycode, root(), modifiers);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The keyboard's modifier and lock state as the server has it now.
    uint16_t modifierState()
    {
        std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, root()), nullptr), &std::free);
        return reply ? reply->mask : 0;
    }

    // The first keycode that produces `keySymbol`.
    xcb_keycode_t keycodeOf(xcb_keysym_t keySymbol)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keySymbol);
        const xcb_keycode_t keycode = keycodes ? keycodes[0] : 0;
        std::free(keycodes);
        xcb_key_symbols_free(symbols);
        return keycode;
    }

    // The modifier bits that are on while `key` is held down.
    uint16_t modifiersWhileHeld(const QString& key)
    {
        xdotool({ QStringLiteral("keydown"), key });
        const uint16_t held = modifierState();
        xdotool({ QStringLiteral("keyup"), key });
        return held & ~modifierState();
    }

    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit values of a property of `window`, as a window manager reads them.
    QList<uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, atom(name), type, 0, 64), nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return QList<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }

    // Makes a window of this client the owner of the selection `name` (as a compositing manager owns
    // _NET_WM_CM_S0), or gives it up; returns once the server has done it.
    void ownSelection(const char* name, bool own)
    {
        if (own && m_selectionWindow == XCB_WINDOW_NONE) {
            m_selectionWindow = xcb_generate_id(m_connection);
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_selectionWindow, root(), 0, 0, 1, 1, 0,
                XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        const xcb_atom_t selection = atom(name);
        xcb_set_selection_owner(
            m_connection, own ? m_selectionWindow : xcb_window_t(XCB_WINDOW_NONE), selection, XCB_CURRENT_TIME);
        std::free(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_selectionWindow = XCB_WINDOW_NONE;
};

} // namespace quillmoor::test
