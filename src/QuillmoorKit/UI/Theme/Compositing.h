#pragma once

#include <optional>

// Whether the desktop blends the clear parts of a window with what lies behind it, as the window
// system says (Desktop/WindowSystem.h); without that, the clear margin and shadow of a floating
// panel show as opaque black, so the panels leave them out.
namespace quillmoor::Compositing {

bool active();

// Fixes the answer (tests, still images); nullopt returns to asking the desktop.
void setOverride(std::optional<bool> active);

} // namespace quillmoor::Compositing
