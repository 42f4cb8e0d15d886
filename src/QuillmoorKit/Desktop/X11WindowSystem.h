#pragma once

#include "Desktop/WindowSystem.h"

namespace quillmoor {

// The X11 window manager's side of the panels, through Qt's own X connection: the EWMH states and
// desktop written on a window before it is mapped, and the compositing manager's selection. Without
// an X connection it asks nothing and reports blending, as CompositedWindowSystem does.
class X11WindowSystem final : public WindowSystem {
public:
    // Qt names no window flag for "not in the taskbar or pager" or "on every desktop", so the
    // states and the desktop are written beside the states Qt writes itself (which it adds to what
    // it finds when it maps the window).
    void floatOverEveryDesktop(QWindow& window) override;

    // Whether a compositing manager runs: the owner of the _NET_WM_CM_S0 selection.
    bool blendsWindows() const override;
};

} // namespace quillmoor
