/*
 * Runs a small Wayland server inside the test process. It always offers a seat, and it offers the
 * ext-idle-notify and KDE idle globals when the `protocols` bits ask for them. Each idle
 * notification a client asks for is kept with its timeout and protocol until the client destroys
 * it. idle() and resume() send the matching event to every kept notification at once, whatever its
 * timeout. The Wayland event loop is run from Qt's loop through a socket notifier on its fd.
 * Clients connect through connectClient()'s socket pair or through a named socket made by
 * listen().
 */
#include "FakeIdleNotifyCompositor.h"

#include <QSocketNotifier>

#include <wayland-server.h>

#include "ext-idle-notify-v1-server.h"
#include "org-kde-kwin-idle-server.h"

#include <algorithm>

#include <sys/socket.h>

namespace quillmoor::test {

namespace {

// This is the handler for each protocol request whose only effect is to destroy its object.
void destroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// The seat's device requests create nothing, because no test here needs a pointer, keyboard or
// touch object.
void noDevice(wl_client*, wl_resource*, uint32_t)
{
}

// The entries follow the order of the interface's requests, and the last one is the release
// request.
const struct wl_seat_interface seatRequests {
    &noDevice, &noDevice, &noDevice, &destroyResource
};
const struct ext_idle_notification_v1_interface notificationRequests {
    &destroyResource
};
// Input that a client makes up: none of the app's.
void simulateUserActivity(wl_client*, wl_resource*)
{
}
// The release request destroys the timeout, and the other request does nothing.
const struct org_kde_kwin_idle_timeout_interface timeoutRequests {
    &destroyResource, &simulateUserActivity
};

} // namespace

// `protocols` is a bit mask of kdeIdle and extIdleNotify.
FakeIdleNotifyCompositor::FakeIdleNotifyCompositor(unsigned protocols)
    : m_display(wl_display_create())
{
    // The older protocol first, as KWin announces it: the client must not take the first it hears of.
    if (protocols & kdeIdle)
        wl_global_create(m_display, &org_kde_kwin_idle_interface, 1, this, &FakeIdleNotifyCompositor::bindKdeIdle);
    // The seat is always offered, because both idle protocols name a seat when a notification is
    // asked for.
    wl_global_create(m_display, &wl_seat_interface, 1, this, &FakeIdleNotifyCompositor::bindSeat);
    if (protocols & extIdleNotify)
        wl_global_create(m_display, &ext_idle_notifier_v1_interface, 1, this, &FakeIdleNotifyCompositor::bindNotifier);
    // The notifier fires when a client has sent something or a new connection waits on a listening
    // socket.
    m_readable
        = new QSocketNotifier(wl_event_loop_get_fd(wl_display_get_event_loop(m_display)), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &FakeIdleNotifyCompositor::dispatch);
}

FakeIdleNotifyCompositor::~FakeIdleNotifyCompositor()
{
    // The notifier is removed first because it watches an fd that belongs to the display.
    delete m_readable;
    // Destroying the clients destroys their resources, and notificationGone then empties
    // m_notifications while this object is still whole.
    wl_display_destroy_clients(m_display);
    wl_display_destroy(m_display);
}

int FakeIdleNotifyCompositor::connectClient()
{
    int ends[2];
    // Returns -1 when no pair can be made.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    // The server end belongs to the new wl_client. The caller gets the other end and owns it.
    wl_client_create(m_display, ends[0]);
    return ends[1];
}

bool FakeIdleNotifyCompositor::listen(const char* name)
{
    // libwayland creates the named socket in XDG_RUNTIME_DIR. A nonzero result means the socket
    // could not be made.
    return wl_display_add_socket(m_display, name) == 0;
}

std::vector<uint32_t> FakeIdleNotifyCompositor::notificationTimeouts(unsigned protocols) const
{
    std::vector<uint32_t> timeouts;
    // The timeouts come in the order the clients asked for them, keeping only the protocols in the
    // mask.
    for (const Notification& notification : m_notifications) {
        if (protocols & notification.protocol)
            timeouts.push_back(notification.timeoutMs);
    }
    return timeouts;
}

void FakeIdleNotifyCompositor::idle()
{
    send(true);
}

void FakeIdleNotifyCompositor::resume()
{
    send(false);
}

void FakeIdleNotifyCompositor::dropClients()
{
    wl_display_destroy_clients(m_display);
}

void FakeIdleNotifyCompositor::send(bool idle)
{
    for (const Notification& notification : m_notifications) {
        // Each notification gets the event of its own protocol. Its requested timeout is not
        // consulted.
        if (notification.protocol == extIdleNotify)
            (idle ? &ext_idle_notification_v1_send_idled : &ext_idle_notification_v1_send_resumed)(
                notification.resource);
        else
            (idle ? &org_kde_kwin_idle_timeout_send_idle : &org_kde_kwin_idle_timeout_send_resumed)(
                notification.resource);
    }
    // Flushing sends the events now rather than at the next dispatch.
    wl_display_flush_clients(m_display);
}

void FakeIdleNotifyCompositor::dispatch()
{
    // A zero timeout handles only what is already waiting, so Qt's loop is never blocked.
    wl_event_loop_dispatch(wl_display_get_event_loop(m_display), 0);
    // Replies made while dispatching are sent at once.
    wl_display_flush_clients(m_display);
}

void FakeIdleNotifyCompositor::bindSeat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    // The resource takes the version the client asked for when binding.
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &seatRequests, nullptr, nullptr);
}

void FakeIdleNotifyCompositor::bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    static const struct ext_idle_notifier_v1_interface requests {
        &destroyResource, &FakeIdleNotifyCompositor::getIdleNotification
    };
    wl_resource* notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    // `data` is this compositor, passed to wl_global_create, and getIdleNotification recovers it
    // from the notifier.
    wl_resource_set_implementation(notifier, &requests, data, nullptr);
}

void FakeIdleNotifyCompositor::bindKdeIdle(wl_client* client, void* data, uint32_t version, uint32_t id)
{
    static const struct org_kde_kwin_idle_interface requests {
        &FakeIdleNotifyCompositor::getIdleTimeout
    };
    wl_resource* idle = wl_resource_create(client, &org_kde_kwin_idle_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(idle, &requests, data, nullptr);
}

void FakeIdleNotifyCompositor::getIdleNotification(
    wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*)
{
    // The ext-idle-notify request passes the seat last, and the seat is not used.
    static_cast<FakeIdleNotifyCompositor*>(wl_resource_get_user_data(notifier))
        ->add(client, &ext_idle_notification_v1_interface, &notificationRequests, id, timeout, extIdleNotify);
}

// The KDE request passes the seat before the timeout, unlike the ext-idle-notify one, and the seat
// is not used.
void FakeIdleNotifyCompositor::getIdleTimeout(
    wl_client* client, wl_resource* idle, uint32_t id, wl_resource*, uint32_t timeout)
{
    static_cast<FakeIdleNotifyCompositor*>(wl_resource_get_user_data(idle))
        ->add(client, &org_kde_kwin_idle_timeout_interface, &timeoutRequests, id, timeout, kdeIdle);
}

void FakeIdleNotifyCompositor::add(wl_client* client, const wl_interface* interface, const void* requests, uint32_t id,
    uint32_t timeout, Protocol protocol)
{
    wl_resource* notification = wl_resource_create(client, interface, 1, id);
    // The destroy handler runs both when the client destroys the notification and when the client
    // goes away, so the list holds only live resources.
    wl_resource_set_implementation(notification, requests, this, &FakeIdleNotifyCompositor::notificationGone);
    m_notifications.push_back({ notification, timeout, protocol });
}

void FakeIdleNotifyCompositor::notificationGone(wl_resource* resource)
{
    auto* self = static_cast<FakeIdleNotifyCompositor*>(wl_resource_get_user_data(resource));
    // The notification is matched by its resource pointer and removed.
    std::erase_if(self->m_notifications, [resource](const Notification& n) { return n.resource == resource; });
}

} // namespace quillmoor::test
