/*
 * current returns the system passed to install, kept and owned by a function-local static, or a
 * static CompositedWindowSystem while none is installed.
 */
#include "Desktop/WindowSystem.h"

#include "Desktop/CompositedWindowSystem.h"

namespace quillmoor {

namespace {

std::unique_ptr<WindowSystem>& installed()
{
    static std::unique_ptr<WindowSystem> system;
    return system;
}

} // namespace

WindowSystem& WindowSystem::current()
{
    static CompositedWindowSystem fallback;
    if (const std::unique_ptr<WindowSystem>& system = installed())
        return *system;
    return fallback;
}

void WindowSystem::install(std::unique_ptr<WindowSystem> system)
{
    installed() = std::move(system);
}

} // namespace quillmoor
