#pragma once

#include "App/IdleTimeSource.h"

namespace quillmoor {

// The X server's time since the last user input (MIT-SCREEN-SAVER), asked through Qt's own X
// connection. Reads 0 without an X11 connection (Wayland, offscreen) or without the extension, so
// there only sleep counts as time away.
class X11IdleTimeSource final : public IdleTimeSource {
public:
    // Logs whether the X server tells the idle time, as the Wayland sources' choice is logged.
    X11IdleTimeSource();

    double idleSeconds() override;
};

} // namespace quillmoor
