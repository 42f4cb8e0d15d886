#pragma once

#include <optional>

// Whether the desktop blends the clear parts of a window with what lies behind it. On X11 that
// takes a compositing manager (the owner of the _NET_WM_CM_S<screen> selection); without one, the
// clear margin and shadow of a floating panel show as opaque black. Wayland compositors and the
// offscreen platform always blend.
namespace quillmoor::Compositing {

bool active();

// Fixes the answer (tests, still images); nullopt returns to asking the desktop.
void setOverride(std::optional<bool> active);

} // namespace quillmoor::Compositing
