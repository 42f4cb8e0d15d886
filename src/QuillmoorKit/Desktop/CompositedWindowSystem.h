#pragma once

#include "Desktop/WindowSystem.h"

namespace quillmoor {

// A windowing system that blends every window and takes no such requests from applications:
// Wayland compositors (which place and list windows as they choose) and Qt's offscreen platform.
class CompositedWindowSystem final : public WindowSystem {
public:
    void floatOverEveryDesktop(QWindow&) override { }
    bool blendsWindows() const override { return true; }
};

} // namespace quillmoor
