#pragma once

#include <memory>

class QWindow;

namespace quillmoor {

// What the windowing system does for the app's floating panels beyond Qt's window flags: the views
// ask it, one implementation per windowing system answers. The program installs the one for the
// platform Qt runs on; until then (and in the views' offscreen tests) it is a CompositedWindowSystem.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Asks the window manager to keep `window` out of the taskbar and the pager, and on every
    // desktop. Called before each mapping: window managers forget both when a window is withdrawn.
    virtual void floatOverEveryDesktop(QWindow& window) = 0;

    // Whether the clear parts of a window blend with what lies behind it; where they do not, a
    // floating panel's clear margin and shadow would show as opaque black.
    virtual bool blendsWindows() const = 0;

    static WindowSystem& current();
    // Makes `system` the current one for the rest of the process; null returns to the default.
    static void install(std::unique_ptr<WindowSystem> system);
};

} // namespace quillmoor
