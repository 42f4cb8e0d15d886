#pragma once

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

private:
    xcb_connection_t* m_connection;
};

} // namespace quillmoor::test
