/*
 * Grabs one key combination on every X root window and reports its presses through `pressed`.
 * registerKey turns the Qt key into an X key symbol and its keycodes. It maps Alt and Meta to the
 * bits the server's modifier mapping gives them, and grabs each keycode with every Caps Lock and
 * Num Lock state, because X matches grabbed modifiers exactly. Either every grab succeeds and a
 * native event filter is installed, or all grabs are undone. nativeEventFilter consumes events of
 * the grabbed keys and queues one `pressed` per physical press. unregister runs before each
 * registration and on destruction; it ungrabs the keys and removes the filter.
 */
#include "Desktop/X11GlobalHotKey.h"

#include "Desktop/Logging.h"
#include "Desktop/X11Connection.h"

#include <QCoreApplication>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

namespace quillmoor {

namespace {

// The keyboard bits of an event's state; the pointer-button bits above them are masked away when a
// press is matched.
constexpr uint16_t keyboardModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
    | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// Key symbols are freed with their own function; xcb replies and keycode arrays are malloc'd, so
// they are freed with free.
struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};
struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// The X key symbol of a Qt key: Latin-1 keys and the function keys; 0 for any other key.
xcb_keysym_t keySymbolOf(Qt::Key key)
{
    // Qt's letter codes are uppercase, while X names a key by its unshifted symbol: Qt::Key_Q
    // gives XK_q.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t(XK_a + (key - Qt::Key_A));
    // In this range, Qt's codes equal the Latin-1 key symbols, so they pass unchanged.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return xcb_keysym_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return xcb_keysym_t(XK_F1 + (key - Qt::Key_F1));
    return 0;
}

// The modifier bit that one of `symbols` is mapped to, or 0 when none is.
uint16_t modifierBitOf(const xcb_get_modifier_mapping_reply_t* mapping, xcb_key_symbols_t* keySymbols,
    std::initializer_list<xcb_keysym_t> symbols)
{
    // The mapping has eight rows (Shift, Lock, Control, Mod1 to Mod5) of keycodes_per_modifier
    // keycodes each, with 0 for unused slots. The row gives the bit: a Super_L key in row 6 gives
    // 1 << 6, which is Mod4.
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + k];
            if (keycode == 0)
                continue;
            for (int column = 0; column < 4; ++column) {
                const xcb_keysym_t symbol = xcb_key_symbols_get_keysym(keySymbols, keycode, column);
                for (xcb_keysym_t wanted : symbols) {
                    if (symbol == wanted)
                        return uint16_t(1u << modifier);
                }
            }
        }
    }
    return 0;
}

} // namespace

X11GlobalHotKey::X11GlobalHotKey(QObject* parent)
    : GlobalHotKey(parent)
{
}

X11GlobalHotKey::~X11GlobalHotKey()
{
    unregister();
}

// Unregistering first means a failed registration leaves no old grab behind.
bool X11GlobalHotKey::registerKey(QKeyCombination keys)
{
    unregister();
    xcb_connection_t* connection = X11Connection::current();
    if (!connection) {
        qCWarning(lcDesktop) << "The quick-add shortcut needs an X server; there is no X connection.";
        return false;
    }
    const xcb_keysym_t keySymbol = keySymbolOf(keys.key());
    const Qt::KeyboardModifiers wanted = keys.keyboardModifiers();
    // Only Shift, Control, Alt and Meta are supported; any other modifier, or an unmappable key,
    // is refused.
    if (keySymbol == 0 || (wanted & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;

    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> keySymbols(xcb_key_symbols_alloc(connection));
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!keySymbols || !mapping)
        return false;
    // The keycode array ends at XCB_NO_SYMBOL; one symbol can sit on several keys, and each one is
    // grabbed.
    std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(xcb_key_symbols_get_keycode(keySymbols.get(), keySymbol));
    if (!keycodes || keycodes.get()[0] == XCB_NO_SYMBOL)
        return false;

    uint16_t modifiers = 0;
    if (wanted & Qt::ShiftModifier)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (wanted & Qt::ControlModifier)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (wanted & Qt::AltModifier) {
        const uint16_t alt = modifierBitOf(mapping.get(), keySymbols.get(), { XK_Alt_L, XK_Alt_R });
        // Mod1 and Mod4 are the fallbacks when no Alt or Super key is found in the mapping.
        modifiers |= alt ? alt : uint16_t(XCB_MOD_MASK_1);
    }
    if (wanted & Qt::MetaModifier) {
        const uint16_t super = modifierBitOf(mapping.get(), keySymbols.get(), { XK_Super_L, XK_Super_R });
        modifiers |= super ? super : uint16_t(XCB_MOD_MASK_4);
    }
    const uint16_t numLock = modifierBitOf(mapping.get(), keySymbols.get(), { XK_Num_Lock });
    // Each lock state needs its own grab. With Control wanted and Num Lock on Mod2, four grabs are
    // made: Control, Control|Lock, Control|Mod2 and Control|Lock|Mod2.
    QList<uint16_t> lockVariants { 0, XCB_MOD_MASK_LOCK };
    // No Num Lock variants are added when Num Lock is unmapped or shares a bit with the wanted
    // modifiers.
    if (numLock && !(numLock & modifiers))
        lockVariants << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);

    // Send every grab first and then collect the answers: one round trip instead of one per grab.
    struct Pending {
        Grab grab;
        xcb_void_cookie_t cookie;
    };
    QList<Pending> pending;
    for (xcb_window_t root : X11Connection::rootWindows(connection)) {
        for (const xcb_keycode_t* keycode = keycodes.get(); *keycode != XCB_NO_SYMBOL; ++keycode) {
            for (uint16_t lock : lockVariants) {
                const Grab grab { root, *keycode, uint16_t(modifiers | lock) };
                pending.append({ grab,
                    xcb_grab_key_checked(connection, 0, grab.root, grab.modifiers, grab.keycode, XCB_GRAB_MODE_ASYNC,
                        XCB_GRAB_MODE_ASYNC) });
            }
        }
    }
    // A connection with no root windows makes no grab, and this counts as a refusal.
    bool refused = pending.isEmpty();
    for (const Pending& request : pending) {
        // BadAccess here means another client already grabs this combination.
        if (xcb_generic_error_t* error = xcb_request_check(connection, request.cookie)) {
            std::free(error);
            refused = true;
        } else {
            // Successful grabs are recorded even when another fails, so the unregister below
            // releases them too.
            m_grabs.append(request.grab);
        }
    }
    if (refused) {
        qCWarning(lcDesktop) << "The X server refused the grab of the quick-add shortcut" << keys
                             << "(another client holds it, or the keyboard has no such key).";
        unregister();
        return false;
    }

    m_modifiers = modifiers;
    // Lock bits are stripped from a press's state before it is compared with m_modifiers.
    m_lockModifiers = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    // With no application object the grabs stay, but no events are filtered.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
        m_filterInstalled = true;
    }
    return true;
}

void X11GlobalHotKey::unregister()
{
    if (m_filterInstalled) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        m_filterInstalled = false;
    }
    if (!m_grabs.isEmpty()) {
        // With no X connection left, the grabs are only forgotten.
        if (xcb_connection_t* connection = X11Connection::current()) {
            for (const Grab& grab : std::as_const(m_grabs))
                xcb_ungrab_key(connection, grab.keycode, grab.root, grab.modifiers);
            // Wait for a reply: once this returns the server has released the keys, and another
            // client (or this one, registering anew) can have them.
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        }
        m_grabs.clear();
    }
    // Resets the auto-repeat detection, so the next press counts as a new one.
    m_keyDown = false;
    m_lastRelease = 0;
}

bool X11GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_grabs.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked to get the type.
    const uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    // A key release has the same layout as a key press.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    bool ours = false;
    // For a grabbed key the event window is the grab's root, so root and keycode identify the
    // grab.
    for (const Grab& grab : std::as_const(m_grabs))
        ours = ours || (grab.root == key->event && grab.keycode == key->detail);
    if (!ours)
        return false;

    // Releases of the key are consumed whatever the modifiers, and their time is kept for the
    // repeat test below.
    if (type == XCB_KEY_RELEASE) {
        m_keyDown = false;
        m_lastRelease = key->time;
        return true;
    }
    // With Alt on Mod1 and Control+Alt wanted, the state Control|Mod1|Lock|Button1 masks down to
    // Control|Mod1, which matches.
    if ((key->state & keyboardModifiers & ~m_lockModifiers) != m_modifiers)
        return false;
    // Auto-repeat shows either as presses while the key is still down, or as release-and-press
    // pairs with the same timestamp; both are dropped.
    const bool repeat = m_keyDown || (m_lastRelease != 0 && key->time == m_lastRelease);
    m_keyDown = true;
    // Reported from the event loop rather than from inside Qt's event processing; a press still
    // queued when this object goes is dropped with it.
    if (!repeat)
        QMetaObject::invokeMethod(this, &GlobalHotKey::pressed, Qt::QueuedConnection);
    return true;
}

} // namespace quillmoor
