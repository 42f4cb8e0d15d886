#pragma once

#include "UI/Kit/KeyboardHandBack.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

namespace quillmoor {

class AppModel;
class FloatingPanel;
class PopoverView;

// The window that opens from the tray icon, holding the PopoverView: frameless, on top of every
// other, out of the taskbar, placed next to the icon. It takes the keyboard when it opens and
// closes on a click outside it, when it stops being the active window or on Escape, like a menu.
// On X11 it is a popup window, which holds the pointer while open: a click on the bare desktop
// takes no focus from it, yet closes it. It grows and shrinks with its content, keeping the edge
// next to the icon in place, and stays inside the screen's available area: on a small screen the
// view scrolls instead of growing past it. The view lives as long as the window, so what the user
// typed stays between openings.
class PopoverWindow : public QObject {
    Q_OBJECT

public:
    // Between the icon (or the screen's edge) and the window.
    static constexpr int gap = 4;
    // A click on the tray icon that closed the popover by taking the focus from it must not open
    // it again: within this long after closing that way, toggle() leaves it closed.
    static constexpr qint64 reopenGuardMs = 300;
    // How long the window manager may take to hand the keyboard back after a window closed.
    static constexpr qint64 focusSettlingMs = KeyboardHandBack::settlingMs;

    explicit PopoverWindow(AppModel* model, QObject* parent = nullptr);
    ~PopoverWindow() override;

    // Opens the popover next to `anchor` (the tray icon's geometry; empty when the tray does not
    // tell it, as with StatusNotifierItem hosts, and then next to the mouse), or closes it.
    void toggle(const QRect& anchor);
    // Opens it, or brings it to the front when it is open.
    void open(const QRect& anchor);
    // Another window of the application closed just now (quick add after a save). The window
    // manager then hands the keyboard back to the window before it, and may do so only after the
    // popover, opened meanwhile, took it: a loss of the keyboard that soon after both takes it back
    // rather than closing the popover.
    void otherWindowClosed();
    void hide();
    bool isVisible() const;
    // Whether it is a popup window (X11): one that holds the keyboard from its opening to its
    // closing without becoming the active window, so no other window gets keys while it is open.
    bool isPopup() const;

    // The area to stay inside in place of the available area of the screen by the anchor (tests
    // of other screens); none for the screen's own.
    void setAvailableArea(std::optional<QRect> area) { m_availableOverride = area; }

    FloatingPanel* window() const { return m_window; }

Q_SIGNALS:
    // The quick-add shortcut was pressed while the popover had the keyboard: on X11 the popover
    // then holds the keyboard, and the global shortcut never sees the keys.
    void quickAddRequested();
    // It came on screen (not when open() only brought it to the front).
    void opened();

public:
    PopoverView* view() const { return m_view; }

    struct Placement {
        QPoint topLeft;
        bool opensDownwards = true; // the top edge stays put when the height changes
    };
    // Where a window of `size` goes in `available` (the screen without its panels): under the
    // anchor, or over it when the anchor is in the lower half, centred on it and kept inside.
    // Without an anchor the mouse position stands in for it, and the window goes against the
    // nearer horizontal edge of `available`.
    static Placement place(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available);
    // The most the window may be high there: the room on the side it opens to, gaps kept.
    static int room(const QRect& anchor, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight() const;
    void fitToContent();
    // Puts the window at `frame`, through the one path the window system sees: size and position
    // are applied together, and again once it is mapped if the window manager put it elsewhere.
    void applyFrame(const QRect& frame);

    FloatingPanel* m_window;
    PopoverView* m_view;
    Placement m_placement;
    int m_anchoredEdge = 0; // the y of the top edge (opening downwards) or the bottom edge
    QRect m_available;
    std::optional<QRect> m_availableOverride;
    QRect m_frame; // where the window belongs
    QElapsedTimer m_closedByFocus;
    KeyboardHandBack m_handBack;
    bool m_hiding = false;
};

} // namespace quillmoor
