/*
 * Keeps a schedule anchored at the clock's time when the Ticking is made and gives `content` the
 * date of its latest entry. While the host is shown, one single-shot timer waits for the next
 * entry and rearms itself in tick(); a Show event catches up and rearms, and a Hide event drops
 * the pending timer.
 */
#include "UI/Screens/Ticking.h"

#include "App/AppDependencies.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace quillmoor {

Ticking::Ticking(std::optional<QDateTime> fixed, std::chrono::milliseconds interval, Clock clock,
    std::shared_ptr<Scheduler> scheduler, QWidget* host, Content content)
    : QObject(host)
    , m_fixed(std::move(fixed))
    , m_interval(std::max(interval, std::chrono::milliseconds(1)))
    , m_clock(std::move(clock))
    , m_scheduler(std::move(scheduler))
    , m_host(host)
    , m_content(std::move(content))
{
    if (!m_fixed) {
        m_start = m_clock();
        host->installEventFilter(this);
        // A hidden host gets its first timer from the Show event instead.
        if (host->isVisible())
            scheduleNext();
    }
    m_content(date());
}

Ticking::Ticking(
    const AppDependencies& dependencies, std::chrono::milliseconds interval, QWidget* host, Content content)
    : Ticking(dependencies.fixedNow, interval, dependencies.clock, dependencies.scheduler, host, std::move(content))
{
}

Ticking::~Ticking() = default;

QDateTime Ticking::date() const
{
    if (m_fixed)
        return *m_fixed;
    // A clock behind the start counts as no time passed. Example: interval 1000 and 2500 passed
    // give 2 entries, so start plus 2000.
    const qint64 passed = std::max<qint64>(0, m_start.msecsTo(m_clock()));
    const qint64 entries = passed / m_interval.count();
    return m_start.addMSecs(entries * m_interval.count());
}

void Ticking::refresh()
{
    m_content(date());
}

bool Ticking::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Show) {
            tick();
        } else if (event->type() == QEvent::Hide) {
            m_next.reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Ticking::tick()
{
    m_content(date());
    scheduleNext();
}

void Ticking::scheduleNext()
{
    const qint64 passed = std::max<qint64>(0, m_start.msecsTo(m_clock()));
    // Example: 2500 passed with interval 1000 gives the next entry at 3000, so the timer fires in
    // 500.
    const qint64 next = (passed / m_interval.count() + 1) * m_interval.count();
    // The timer is owned here and dies with this object, so the action never outlives it.
    m_next = m_scheduler->singleShot(std::chrono::milliseconds(next - passed), [this] { tick(); });
}

} // namespace quillmoor
