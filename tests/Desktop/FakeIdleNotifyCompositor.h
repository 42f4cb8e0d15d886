#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QSocketNotifier;
struct wl_client;
struct wl_display;
struct wl_global;
struct wl_interface;
struct wl_resource;

namespace quillmoor::test {

// A stand-in Wayland compositor in the test process, with a seat and the idle-notification
// protocols it is asked for, which Debian 12's weston and mutter lack: ext-idle-notify-v1 (KWin 5.27
// offers it and the next), org_kde_kwin_idle (KWin 5.27 and wlroots 0.15, so Debian 12's sway). The
// test plays the user: idle() and resume() send the events a compositor sends after the timeout
// without input and at the next input. Requests are handled by the event loop, like the client's.
class FakeIdleNotifyCompositor : public QObject {
    Q_OBJECT

public:
    enum Protocol : unsigned { extIdleNotify = 1, kdeIdle = 2 };

    explicit FakeIdleNotifyCompositor(unsigned protocols = extIdleNotify);
    ~FakeIdleNotifyCompositor() override;

    // A new client connection's socket, for wl_display_connect_to_fd.
    int connectClient();
    // Takes connections on the socket `name` in XDG_RUNTIME_DIR, as WAYLAND_DISPLAY names it.
    bool listen(const char* name);

    // The timeouts of the notifications the clients hold, in milliseconds, of either protocol or one.
    std::vector<uint32_t> notificationTimeouts(unsigned protocols = extIdleNotify | kdeIdle) const;
    // Sends idled (or resumed) to every notification.
    void idle();
    void resume();
    // Ends every client's connection, as a compositor that quits does.
    void dropClients();

private:
    struct Notification {
        wl_resource* resource;
        uint32_t timeoutMs;
        Protocol protocol;
    };

    static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void bindKdeIdle(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void getIdleNotification(
        wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource* seat);
    static void getIdleTimeout(wl_client* client, wl_resource* idle, uint32_t id, wl_resource* seat, uint32_t timeout);
    void add(wl_client* client, const wl_interface* interface, const void* requests, uint32_t id, uint32_t timeout,
        Protocol protocol);
    static void notificationGone(wl_resource* resource);
    void send(bool idle);
    void dispatch();

    wl_display* m_display;
    QSocketNotifier* m_readable;
    std::vector<Notification> m_notifications;
};

} // namespace quillmoor::test
