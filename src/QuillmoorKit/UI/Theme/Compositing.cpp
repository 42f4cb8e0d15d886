/*
 * Answers whether windows are blended, from a fixed override if one is set, else from the window
 * system.
 */
#include "UI/Theme/Compositing.h"

#include "Desktop/WindowSystem.h"

namespace quillmoor::Compositing {

namespace {

std::optional<bool>& fixed()
{
    // Empty until setOverride fixes an answer.
    static std::optional<bool> value;
    return value;
}

} // namespace

bool active()
{
    if (fixed())
        return *fixed();
    return WindowSystem::current().blendsWindows();
}

void setOverride(std::optional<bool> active)
{
    fixed() = active;
}

} // namespace quillmoor::Compositing
