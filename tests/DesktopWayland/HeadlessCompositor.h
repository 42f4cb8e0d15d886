#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace quillmoor::test {

// A real Wayland desktop without a screen, for tests that need its windows, its keyboard focus and
// its input: GNOME's compositor (mutter, headless, with a virtual monitor) with XWayland beside it,
// on a D-Bus session bus and in a runtime folder of its own, so that tests running at the same
// time each have theirs. Its RemoteDesktop service on that bus injects keys as a keyboard of the
// compositor does: they reach only the window the compositor gave the keyboard to.
//
// Started by the test main before the application object, so that Qt connects to it: start()
// points DISPLAY, XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE and
// DBUS_SESSION_BUS_ADDRESS of this process at it. Plain POSIX rather than Qt: no Qt object may
// exist yet.
class HeadlessCompositor {
public:
    HeadlessCompositor() = default;
    ~HeadlessCompositor() { stop(); }
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    // Starts the bus and mutter and waits until its Wayland socket and XWayland display take
    // connections; false with failure() saying why when it cannot run here.
    bool start();
    void stop();

    bool isRunning() const { return m_compositor > 0; }
    const std::string& failure() const { return m_failure; }

    // The one of this test process, started by the test main of a suite that needs it.
    static HeadlessCompositor& shared();

private:
    pid_t spawn(std::vector<std::string> arguments, const std::string& output);
    bool fail(const std::string& why);
    std::string read(const std::string& file) const;

    pid_t m_bus = -1;
    pid_t m_compositor = -1;
    std::string m_runtimeDir;
    std::string m_failure;
};

} // namespace quillmoor::test
