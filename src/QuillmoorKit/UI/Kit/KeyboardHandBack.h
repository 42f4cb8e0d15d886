#pragma once

#include <QElapsedTimer>

class QWidget;

namespace quillmoor {

// Tells the window manager handing the keyboard back from the user going elsewhere. When a window
// of the application closes, the window manager hands the keyboard back to the window that had it
// before, and may do so only after another window of the application, opened meanwhile, took it.
// A window that closes when it loses the keyboard asks this first: a loss that soon after both its
// opening and the other window's closing is that hand-back, and the window takes the keyboard back
// (once) rather than closing.
class KeyboardHandBack {
public:
    // How long the window manager may take to hand the keyboard back after a window closed.
    static constexpr qint64 settlingMs = 500;

    // The window came on screen.
    void opened() { m_opened.start(); }
    // Another window of the application closed, or is closing, just now.
    void otherWindowClosed() { m_otherWindowClosed.start(); }

    // At a loss of the keyboard by `window`: when it is the hand-back, asks for the keyboard again
    // once the loss has been handled, and says so; the window then stays open.
    bool tookBack(QWidget* window);

private:
    QElapsedTimer m_opened;
    QElapsedTimer m_otherWindowClosed;
};

} // namespace quillmoor
