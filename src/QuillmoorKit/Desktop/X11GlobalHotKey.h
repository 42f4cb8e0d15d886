#pragma once

#include "Desktop/GlobalHotKey.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

#include <xcb/xcb.h>

namespace quillmoor {

// A global shortcut on X11: a passive key grab on every root window, once for each combination of
// the lock modifiers (Caps Lock, Num Lock) so the shortcut works whatever lights are on, read from
// Qt's own X connection through a native event filter. Unavailable without an X11 connection
// (Wayland, offscreen), where registering returns false.
// Held-down auto-repeat counts as one press.
class X11GlobalHotKey final : public GlobalHotKey, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11GlobalHotKey(QObject* parent = nullptr);
    // Releases the grabs: the event filter must not outlive this object.
    ~X11GlobalHotKey() override;

    bool registerKey(QKeyCombination keys) override;
    void unregister() override;
    bool isRegistered() const override { return !m_grabs.isEmpty(); }

    // Takes the key events of the registered shortcut; every other event passes on.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        xcb_window_t root = 0;
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
    };

    QList<Grab> m_grabs;
    uint16_t m_modifiers = 0;
    // Lock modifiers that may be on or off during a press.
    uint16_t m_lockModifiers = 0;
    // Whether the shortcut's key is down: a press while it is down is auto-repeat.
    bool m_keyDown = false;
    // Server time of the last release; X without detectable auto-repeat sends each repeat as a
    // release and a press with the same time stamp.
    xcb_timestamp_t m_lastRelease = 0;
    bool m_filterInstalled = false;
};

} // namespace quillmoor
