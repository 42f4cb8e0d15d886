#include "App/IdleMonitor.h"

#include <algorithm>
#include <cmath>

namespace quillmoor {

namespace {

// The instant `seconds` before `t`, to the millisecond.
QDateTime secondsBefore(const QDateTime& t, double seconds)
{
    return t.addMSecs(-std::llround(seconds * 1000));
}

} // namespace

IdleMonitor::IdleMonitor(Clock now, Scheduler& scheduler, std::shared_ptr<IdleTimeSource> idleTime,
    std::shared_ptr<SleepEvents> sleepEvents, QObject* parent)
    : QObject(parent)
    , m_now(std::move(now))
    , m_scheduler(scheduler)
    , m_idleTime(std::move(idleTime))
    , m_sleepEvents(std::move(sleepEvents))
{
}

void IdleMonitor::start()
{
    if (m_timer)
        return;
    m_awayStart.reset();
    m_timer = m_scheduler.repeating(pollInterval, [this] { poll(); });
    if (m_sleepEvents)
        m_sleepWatch = m_sleepEvents->watch([this] { willSleep(); }, [this] { didWake(); });
}

void IdleMonitor::stop()
{
    m_timer.reset();
    m_sleepWatch.reset();
    m_awayStart.reset();
    m_sleepStart.reset();
}

void IdleMonitor::poll()
{
    const double idle = m_idleTime ? m_idleTime->idleSeconds() : 0;
    const QDateTime t = m_now();
    if (idle >= threshold) {
        // The absence began at the last input; later polls of the same absence keep that start.
        if (!m_awayStart)
            m_awayStart = secondsBefore(t, idle);
        return;
    }
    if (!m_awayStart)
        return;
    // The absence ended at the input that came back, not at this poll.
    const AwayPeriod period { *m_awayStart, secondsBefore(t, idle) };
    m_awayStart.reset();
    report(period);
}

void IdleMonitor::willSleep()
{
    m_sleepStart = m_awayStart ? *m_awayStart : m_now();
}

void IdleMonitor::didWake()
{
    if (!m_sleepStart)
        return;
    const AwayPeriod period { *m_sleepStart, m_now() };
    // The sleep absorbs any absence found before it.
    m_sleepStart.reset();
    m_awayStart.reset();
    report(period);
}

void IdleMonitor::report(const AwayPeriod& period)
{
    const double seconds = std::max<qint64>(0, period.start.msecsTo(period.end)) / 1000.0;
    if (seconds < threshold)
        return;
    Q_EMIT away(period);
}

} // namespace quillmoor
