/*
 * Measures the user's idle time over a Wayland connection of its own. The constructor requests the
 * registry and a sync callback. announced records the idle protocols' globals and binds the first
 * seat; listed fires after all globals are announced, then either refuses or arms one
 * notification. readEvents drains the socket without blocking, both when the socket notifier fires
 * and at the start of every idleSeconds. It emits decided once availability leaves probing. The
 * idled and resumed callbacks restart m_since, from which idleSeconds derives its result.
 * closeConnection tears everything down on refusal, error or destruction, after which idleSeconds
 * reads 0.
 */
#include "Desktop/WaylandIdleTimeSource.h"

#include "Desktop/Logging.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include "ext-idle-notify-v1-client.h"
#include "org-kde-kwin-idle-client.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <poll.h>

namespace quillmoor {

namespace {

// The one version of each interface this code knows.
constexpr uint32_t notifierVersion = 1;
constexpr uint32_t kdeIdleVersion = 1;
constexpr uint32_t seatVersion = 1;

// A null result makes the constructor mark the source refused.
wl_display* connectToSession()
{
    // Without these wl_display_connect would try "wayland-0", whatever session this is.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    return wl_display_connect(nullptr);
}

} // namespace

WaylandIdleTimeSource::WaylandIdleTimeSource()
    : WaylandIdleTimeSource(connectToSession())
{
}

WaylandIdleTimeSource::WaylandIdleTimeSource(wl_display* display, std::chrono::milliseconds armedAfter)
    : m_display(display)
    , m_armedAfter(armedAfter)
{
    // With no display, availability is refused from the start and readEvents returns at once, so
    // nothing more happens.
    if (!m_display) {
        m_availability = Availability::refused;
        qCDebug(lcDesktop) << "No Wayland display for the idle time";
        return;
    }
    // The listener tables are static because libwayland keeps pointers to them for as long as the
    // proxies live.
    static const wl_registry_listener registryListener { &WaylandIdleTimeSource::announced,
        &WaylandIdleTimeSource::withdrawn };
    static const wl_callback_listener listingListener { &WaylandIdleTimeSource::listed };
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // Answered once the compositor has announced every global it has.
    m_listing = wl_display_sync(m_display);
    wl_callback_add_listener(m_listing, &listingListener, this);
    // Flushing sends the registry and sync requests now; otherwise nothing would be answered until
    // something else flushed the connection.
    wl_display_flush(m_display);
    // The event loop calls readEvents whenever the compositor has written to the socket.
    m_readable = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, &WaylandIdleTimeSource::readEvents);
}

WaylandIdleTimeSource::~WaylandIdleTimeSource()
{
    closeConnection();
}

// With armedAfter at 10 s: idled 3 s ago reads 13 s; resumed 4 s ago reads 4 s; resumed 12 s ago
// with no idled since reads 0.
double WaylandIdleTimeSource::idleSeconds()
{
    // Reading first means an idled or resumed event already waiting in the socket is counted.
    readEvents();
    if (!m_display || m_availability != Availability::offered)
        return 0;
    const auto since = std::chrono::milliseconds(m_since.elapsed());
    if (m_idle)
        return std::chrono::duration<double>(m_armedAfter + since).count();
    return since < m_armedAfter ? std::chrono::duration<double>(since).count() : 0;
}

QString WaylandIdleTimeSource::description() const
{
    if (m_protocol == Protocol::kdeIdle)
        return QStringLiteral("the Wayland compositor's idle notifications (org_kde_kwin_idle)");
    if (m_protocol == Protocol::extIdleNotify)
        return QStringLiteral("the Wayland compositor's idle notifications (ext-idle-notify-v1)");
    return QStringLiteral("the Wayland compositor's idle notifications (ext-idle-notify-v1 or org_kde_kwin_idle)");
}

// Protocol globals are only remembered here, and a later announcement of the same one overwrites
// the name. The seat is bound at once because the notification needs it.
void WaylandIdleTimeSource::announced(
    void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandIdleTimeSource*>(data);
    if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && version >= notifierVersion) {
        self->m_notifierName = name;
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && version >= kdeIdleVersion) {
        self->m_kdeIdleName = name;
    } else if (!self->m_seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        // The first seat: the user's keyboard and pointer.
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, seatVersion));
    }
}

// A removed global is not acted on.
void WaylandIdleTimeSource::withdrawn(void*, wl_registry*, uint32_t)
{
}

// The sync answer comes after the compositor has handled the registry request, so every global has
// been announced by now.
void WaylandIdleTimeSource::listed(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<WaylandIdleTimeSource*>(data);
    wl_callback_destroy(callback);
    // Cleared so that closeConnection does not destroy the callback a second time.
    self->m_listing = nullptr;
    if (!self->m_notifierName && !self->m_kdeIdleName)
        self->refuse(QStringLiteral("the compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle"));
    else if (!self->m_seat)
        self->refuse(QStringLiteral("the compositor has no seat"));
    else
        self->arm();
}

void WaylandIdleTimeSource::idled(void* data, ext_idle_notification_v1*)
{
    static_cast<WaylandIdleTimeSource*>(data)->setIdle(true);
}

void WaylandIdleTimeSource::resumed(void* data, ext_idle_notification_v1*)
{
    static_cast<WaylandIdleTimeSource*>(data)->setIdle(false);
}

void WaylandIdleTimeSource::kdeIdled(void* data, org_kde_kwin_idle_timeout*)
{
    static_cast<WaylandIdleTimeSource*>(data)->setIdle(true);
}

void WaylandIdleTimeSource::kdeResumed(void* data, org_kde_kwin_idle_timeout*)
{
    static_cast<WaylandIdleTimeSource*>(data)->setIdle(false);
}

// Both protocols' events end here; restarting the timer makes idleSeconds measure from the latest
// event.
void WaylandIdleTimeSource::setIdle(bool idle)
{
    m_idle = idle;
    m_since.start();
}

void WaylandIdleTimeSource::arm()
{
    // KWin 5.27 offers both; the newer protocol is the one its developers keep.
    if (m_notifierName)
        armExtIdleNotify();
    else
        armKdeIdle();
    // Arming counts as input reported now: until an event comes, idleSeconds reads the time since
    // arming while it is under armedAfter.
    m_since.start();
    m_availability = Availability::offered;
}

void WaylandIdleTimeSource::armExtIdleNotify()
{
    static const ext_idle_notification_v1_listener notificationListener { &WaylandIdleTimeSource::idled,
        &WaylandIdleTimeSource::resumed };
    m_notifier = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(m_registry, *m_notifierName, &ext_idle_notifier_v1_interface, notifierVersion));
    m_notification
        = ext_idle_notifier_v1_get_idle_notification(m_notifier, static_cast<uint32_t>(m_armedAfter.count()), m_seat);
    ext_idle_notification_v1_add_listener(m_notification, &notificationListener, this);
    m_protocol = Protocol::extIdleNotify;
}

void WaylandIdleTimeSource::armKdeIdle()
{
    static const org_kde_kwin_idle_timeout_listener timeoutListener { &WaylandIdleTimeSource::kdeIdled,
        &WaylandIdleTimeSource::kdeResumed };
    m_kdeIdle = static_cast<org_kde_kwin_idle*>(
        wl_registry_bind(m_registry, *m_kdeIdleName, &org_kde_kwin_idle_interface, kdeIdleVersion));
    m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, static_cast<uint32_t>(m_armedAfter.count()));
    org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &timeoutListener, this);
    m_protocol = Protocol::kdeIdle;
}

void WaylandIdleTimeSource::refuse(const QString& why)
{
    qCDebug(lcDesktop) << "No idle time from Wayland:" << why;
    m_availability = Availability::refused;
}

// libwayland's read sequence: prepare_read fails while events are queued, so those are dispatched
// first. A successful prepare must be followed by either read_events or cancel_read. The poll
// timeout of 0 keeps this from ever blocking.
void WaylandIdleTimeSource::readEvents()
{
    if (!m_display)
        return;
    // Kept to see whether this read moved availability out of probing.
    const Availability before = m_availability;
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
    pollfd readable { wl_display_get_fd(m_display), POLLIN, 0 };
    if (::poll(&readable, 1, 0) > 0)
        wl_display_read_events(m_display);
    else
        wl_display_cancel_read(m_display);
    wl_display_dispatch_pending(m_display);
    // What the events asked for (the notification, once the globals are known).
    wl_display_flush(m_display);

    // A protocol or socket error ends the connection. A source already offered only warns; one
    // still probing is refused.
    if (const int error = wl_display_get_error(m_display)) {
        if (m_availability == Availability::offered)
            qCWarning(lcDesktop) << "Lost the Wayland connection of the idle time:" << std::strerror(error)
                                 << "- idle time reads 0 from now on";
        else
            refuse(QStringLiteral("the connection failed: ") + QString::fromLocal8Bit(std::strerror(error)));
        closeConnection();
    } else if (m_availability == Availability::refused) {
        closeConnection();
    }
    // Last: a listener may drop this source.
    if (before == Availability::probing && m_availability != Availability::probing)
        Q_EMIT decided();
}

// Proxies are destroyed before the display, which is disconnected last. With m_display nulled, a
// second call returns at once, so the destructor may follow an earlier close.
void WaylandIdleTimeSource::closeConnection()
{
    if (!m_display)
        return;
    // Later: this may run inside the notifier's own signal.
    QSocketNotifier* readable = std::exchange(m_readable, nullptr);
    // Disabled at once so it activates no more before its deferred deletion.
    readable->setEnabled(false);
    readable->deleteLater();
    if (m_notification)
        ext_idle_notification_v1_destroy(std::exchange(m_notification, nullptr));
    if (m_notifier)
        ext_idle_notifier_v1_destroy(std::exchange(m_notifier, nullptr));
    if (m_kdeTimeout)
        org_kde_kwin_idle_timeout_release(std::exchange(m_kdeTimeout, nullptr));
    if (m_kdeIdle)
        org_kde_kwin_idle_destroy(std::exchange(m_kdeIdle, nullptr));
    if (m_seat)
        wl_seat_destroy(std::exchange(m_seat, nullptr));
    if (m_listing)
        wl_callback_destroy(std::exchange(m_listing, nullptr));
    if (m_registry)
        wl_registry_destroy(std::exchange(m_registry, nullptr));
    wl_display_disconnect(std::exchange(m_display, nullptr));
}

} // namespace quillmoor
