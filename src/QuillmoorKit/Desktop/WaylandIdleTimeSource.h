#pragma once

#include "Desktop/ProbingIdleTimeSource.h"

#include <QElapsedTimer>

#include <chrono>
#include <optional>

class QSocketNotifier;
struct ext_idle_notification_v1;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct wl_callback;
struct wl_display;
struct wl_registry;
struct wl_seat;

namespace quillmoor {

// Idle time from a Wayland compositor that offers an idle-notification protocol, on a connection of
// its own, whichever Qt platform the app runs on: ext-idle-notify-v1 (KWin 5.27, wlroots 0.17 and
// later) where it is offered, else KDE's older org_kde_kwin_idle (the only one of wlroots 0.15, and
// so of Debian 12's sway 1.7). Neither protocol tells the idle time; both say when the seat has had
// no input for a chosen time (idled) and when input comes again (resumed). So a notification is
// armed for `armedAfter`, and the seconds since the last input are
// - once idled: `armedAfter` plus the time since the event came, exact to the compositor's timer
//   and the event's delivery (milliseconds);
// - otherwise: the time since the compositor last reported input (resumed, or the arming) while that
//   is under `armedAfter`; past it, input has come since without being reported, and 0 is read.
// Times are taken when the events are read, on a monotonic clock: ages are short.
//
// Events are read when they arrive, by the event loop, and before each reading. Nothing waits for
// the compositor. A lost connection reads 0 from then on.
class WaylandIdleTimeSource final : public ProbingIdleTimeSource {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultArmedAfter { 10'000 };

    enum class Protocol { extIdleNotify, kdeIdle };

    // The compositor of WAYLAND_DISPLAY; refused at once without one.
    WaylandIdleTimeSource();
    // Takes over `display`, a connection made elsewhere; none is refused at once.
    explicit WaylandIdleTimeSource(wl_display* display, std::chrono::milliseconds armedAfter = defaultArmedAfter);
    ~WaylandIdleTimeSource() override;

    WaylandIdleTimeSource(const WaylandIdleTimeSource&) = delete;
    WaylandIdleTimeSource& operator=(const WaylandIdleTimeSource&) = delete;

    double idleSeconds() override;
    Availability availability() const override { return m_availability; }
    QString description() const override;
    // The protocol the notification is armed with, once one is.
    std::optional<Protocol> protocol() const { return m_protocol; }

private:
    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void withdrawn(void* data, wl_registry* registry, uint32_t name);
    static void listed(void* data, wl_callback* callback, uint32_t serial);
    static void idled(void* data, ext_idle_notification_v1* notification);
    static void resumed(void* data, ext_idle_notification_v1* notification);
    static void kdeIdled(void* data, org_kde_kwin_idle_timeout* timeout);
    static void kdeResumed(void* data, org_kde_kwin_idle_timeout* timeout);

    // Reads and handles what the compositor sent, without waiting.
    void readEvents();
    void arm();
    void armExtIdleNotify();
    void armKdeIdle();
    void setIdle(bool idle);
    void refuse(const QString& why);
    void closeConnection();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_callback* m_listing = nullptr;
    wl_seat* m_seat = nullptr;
    // The globals of the two protocols, as announced; bound once the listing is complete, so that
    // the newer one wins whatever the order of the announcements.
    std::optional<uint32_t> m_notifierName;
    std::optional<uint32_t> m_kdeIdleName;
    std::optional<Protocol> m_protocol;
    ext_idle_notifier_v1* m_notifier = nullptr;
    ext_idle_notification_v1* m_notification = nullptr;
    org_kde_kwin_idle* m_kdeIdle = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    QSocketNotifier* m_readable = nullptr;
    std::chrono::milliseconds m_armedAfter;
    Availability m_availability = Availability::probing;
    bool m_idle = false;
    // Since the last event of the notification (or its arming).
    QElapsedTimer m_since;
};

} // namespace quillmoor
