/*
 * Starts and stops a private desktop for the tests: a dbus-daemon and a headless mutter run as
 * child processes in a temporary runtime folder. start() launches the bus and waits until its
 * socket answers. It then exports the bus address and runtime folder, launches mutter, and polls
 * mutter's log and sockets until the Wayland socket, the XWayland display with its authority file
 * and the remote-desktop service are all there. Only then does it export DISPLAY, XAUTHORITY and
 * WAYLAND_DISPLAY. fail() records the reason with the end of mutter's log and calls stop(), which
 * ends both children and deletes the folder. shared() holds the single instance whose destructor
 * does the same at exit.
 */
#include "DesktopWayland/HeadlessCompositor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// spawn() passes this process's environment on, so children inherit whatever start() has set with
// setenv before launching them.
extern char** environ;

namespace quillmoor::test {

namespace {

// One deadline, taken before the bus starts, covers both the bus and mutter, so the whole start
// gets 20 s.
constexpr auto startTimeout = std::chrono::seconds(20);
// A fixed name is enough because the socket lives in a runtime folder made fresh for each start.
const std::string waylandName = "quillmoor-test";

// Whether a Unix socket at `path` takes a connection now.
bool accepts(const std::string& path)
{
    // SOCK_CLOEXEC keeps this probe descriptor out of any child spawned at the same time.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address was zero-initialised and at most size-1 bytes are copied, so sun_path keeps a
    // terminating zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // Success means something is listening; a missing file or a socket nobody serves gives false.
    // The probe is closed at once either way.
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// Looks for an executable `program` in each ':'-separated PATH entry, falling back to
// /usr/bin:/bin when PATH is unset.
bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Ends `pid` (a child of this process), politely first.
void end(pid_t& pid)
{
    // A pid of -1 (never started or already reaped) makes this a no-op, so stop() may run twice.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // SIGTERM gets up to 150 polls of 20 ms, about 3 s. After that SIGKILL follows with a blocking
    // wait, so the child is always reaped.
    for (int i = 0; i < 150 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

// Reaps `pid` without blocking if it has exited. Only then is it set to -1, so a later end() skips
// it.
bool ended(pid_t& pid)
{
    int status = 0;
    // waitpid returns 0 while the child runs; only a return equal to `pid` counts as ended.
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return false;
    pid = -1;
    return true;
}

// Whether the compositor has named its remote-desktop service on the session bus it was given.
bool offersRemoteDesktop()
{
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // A null interface (no bus connection) counts as not offered.
    return bus && bus->isServiceRegistered(QStringLiteral("org.gnome.Mutter.RemoteDesktop")).value();
}

} // namespace

// A function-local static: it is built on first call and destroyed at exit, and its destructor
// calls stop().
HeadlessCompositor& HeadlessCompositor::shared()
{
    static HeadlessCompositor compositor;
    return compositor;
}

// `arguments` is taken by value so that data() yields writable char* that stay alive through the
// spawn. The result is the child's pid, or -1 when spawning fails.
pid_t HeadlessCompositor::spawn(std::vector<std::string> arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in order: stdout is opened on the log first, then copied to stderr, so both
    // streams land in one file.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return spawned == 0 ? pid : -1;
}

bool HeadlessCompositor::start()
{
    // All programs are checked before anything is created, so a missing one fails with nothing to
    // clean up; Xwayland is checked though not spawned here.
    for (const char* program : { "mutter", "Xwayland", "dbus-daemon" }) {
        if (!onPath(program))
            return fail(std::string(program) + " is not installed (scripts/setup installs it)");
    }
    // mkdtemp rewrites the XXXXXX in place, which needs a writable array rather than a string
    // literal.
    char folder[] = "/tmp/quillmoor-compositor-XXXXXX";
    if (!::mkdtemp(folder))
        return fail("cannot make a runtime folder");
    m_runtimeDir = folder;

    // A bus of its own: the compositor owns names there (its idle monitor among them) that other
    // tests fake on the shared bus.
    const std::string busSocket = m_runtimeDir + "/bus";
    // --nofork keeps the daemon itself as the spawned child, so its pid is the one end() signals.
    m_bus = spawn({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + busSocket },
        m_runtimeDir + "/bus.log");
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (!accepts(busSocket)) {
        // m_bus is tested before ended(), which would otherwise pass -1 to waitpid.
        if (m_bus <= 0 || ended(m_bus) || std::chrono::steady_clock::now() > deadline)
            return fail("its D-Bus session bus did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busSocket).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
    // Cleared so that nothing of an outer session's displays reaches mutter, nor stays set if
    // start fails before the new values are exported.
    for (const char* name : { "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET" })
        ::unsetenv(name);

    const std::string log = m_runtimeDir + "/mutter.log";
    m_compositor = spawn(
        { "mutter", "--wayland", "--headless", "--virtual-monitor", "1440x900", "--wayland-display=" + waylandName },
        log);
    // The bus is still running here; fail() calls stop(), which ends it and removes the folder.
    if (m_compositor <= 0)
        return fail("cannot start mutter");

    // Ready once its Wayland socket answers and it names the X display its XWayland serves.
    const std::string waylandSocket = m_runtimeDir + "/" + waylandName;
    const std::string marker = "Using public X11 display ";
    while (std::chrono::steady_clock::now() < deadline) {
        if (ended(m_compositor))
            return fail("mutter ended at start");
        // The whole log is read again on each 20 ms round; the marker may appear before the
        // sockets answer.
        const std::string text = read(log);
        const auto at = text.find(marker);
        if (at != std::string::npos && accepts(waylandSocket)) {
            const auto begin = at + marker.size();
            // For a log line "Using public X11 display :1, ..." this gives ":1", and below the
            // socket /tmp/.X11-unix/X1 is probed. Without a delimiter after it, the rest of the
            // log is taken.
            const std::string display = text.substr(begin, text.find_first_of(", \r\n", begin) - begin);
            std::string authority;
            // If several files match the prefix, the last one in directory order is kept.
            for (const auto& file : std::filesystem::directory_iterator(m_runtimeDir)) {
                if (file.path().filename().string().starts_with(".mutter-Xwaylandauth."))
                    authority = file.path().string();
            }
            // The keyboard of the tests is the compositor's remote-desktop service, which it names on
            // its bus a moment after its displays.
            if (!authority.empty() && accepts("/tmp/.X11-unix/X" + display.substr(1)) && offersRemoteDesktop()) {
                ::setenv("DISPLAY", display.c_str(), 1);
                ::setenv("XAUTHORITY", authority.c_str(), 1);
                ::setenv("WAYLAND_DISPLAY", waylandName.c_str(), 1);
                ::setenv("XDG_SESSION_TYPE", "wayland", 1);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fail("mutter did not offer its displays within 20 s");
}

void HeadlessCompositor::stop()
{
    // The compositor is ended before the bus it runs on; both pids are -1 afterwards.
    end(m_compositor);
    end(m_bus);
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        // The error_code overload makes a failed removal silent instead of throwing.
        std::filesystem::remove_all(m_runtimeDir, ignored);
        m_runtimeDir.clear();
    }
}

bool HeadlessCompositor::fail(const std::string& why)
{
    m_failure = "the headless compositor cannot run here: " + why;
    if (!m_runtimeDir.empty()) {
        // The log is read before stop() deletes the folder holding it.
        const std::string log = read(m_runtimeDir + "/mutter.log");
        if (!log.empty())
            m_failure += "\n" + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
    stop();
    return false;
}

std::string HeadlessCompositor::read(const std::string& file) const
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(file);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace quillmoor::test
