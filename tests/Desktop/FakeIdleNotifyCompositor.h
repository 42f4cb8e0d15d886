#pragma once

#include <QObject>

#include <cstdint>
#include <vector>

class QSocketNotifier;
struct wl_client;
struct wl_display;
struct wl_global;
struct wl_resource;

namespace quillmoor::test {

// A stand-in Wayland compositor in the test process, with a seat and, when asked, the
// idle-notification protocol (ext-idle-notify-v1), which Debian 12's weston and mutter lack. The
// test plays the user: idle() and resume() send the events a compositor sends after the timeout
// without input and at the next input. Requests are handled by the event loop, like the client's.
class FakeIdleNotifyCompositor : public QObject {
    Q_OBJECT

public:
    explicit FakeIdleNotifyCompositor(bool offersIdleNotify = true);
    ~FakeIdleNotifyCompositor() override;

    // A new client connection's socket, for wl_display_connect_to_fd.
    int connectClient();
    // Takes connections on the socket `name` in XDG_RUNTIME_DIR, as WAYLAND_DISPLAY names it.
    bool listen(const char* name);

    // The timeouts of the notifications the clients hold, in milliseconds.
    std::vector<uint32_t> notificationTimeouts() const;
    // Sends idled (or resumed) to every notification.
    void idle();
    void resume();
    // Ends every client's connection, as a compositor that quits does.
    void dropClients();

private:
    struct Notification {
        wl_resource* resource;
        uint32_t timeoutMs;
    };

    static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id);
    static void getIdleNotification(
        wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource* seat);
    static void notificationGone(wl_resource* resource);
    void send(void (*event)(wl_resource*));
    void dispatch();

    wl_display* m_display;
    QSocketNotifier* m_readable;
    std::vector<Notification> m_notifications;
};

} // namespace quillmoor::test
