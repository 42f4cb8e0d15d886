#pragma once

#include "App/IdleTimeSource.h"
#include "App/Scheduler.h"
#include "App/SleepEvents.h"
#include "Core/AwayPeriod.h"
#include "Core/Clock.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace quillmoor {

// Notices, while a timer runs, stretches in which nobody used the computer (no input for a long
// while, or the machine slept) and reports each one of at least `threshold` as an AwayPeriod. It
// only measures; the app model decides what to ask. Times are wall-clock instants from the clock.
class IdleMonitor : public QObject {
    Q_OBJECT

public:
    static constexpr double defaultThreshold = 600;
    static constexpr std::chrono::seconds pollInterval { 10 };

    IdleMonitor(Clock now, Scheduler& scheduler, std::shared_ptr<IdleTimeSource> idleTime,
        std::shared_ptr<SleepEvents> sleepEvents, QObject* parent = nullptr);

    IdleMonitor(const IdleMonitor&) = delete;
    IdleMonitor& operator=(const IdleMonitor&) = delete;

    // Seconds without input that count as away; also the shortest period reported.
    double threshold = defaultThreshold;

    // Begins polling and watching sleep. Does nothing while started (a half-seen absence stays).
    void start();
    // Stops watching and forgets any half-seen absence.
    void stop();
    bool isStarted() const { return m_timer != nullptr; }

    // One measurement; the poll timer runs it every 10 s.
    void poll();
    // The machine is about to sleep / has woken up.
    void willSleep();
    void didWake();

    // Start of the absence found by polling, while the computer is idle.
    const std::optional<QDateTime>& awayStart() const { return m_awayStart; }
    // Start of the absence that ends at the wake, set when the machine goes to sleep.
    const std::optional<QDateTime>& sleepStart() const { return m_sleepStart; }

Q_SIGNALS:
    // Every reported period, on the main thread.
    void away(const AwayPeriod& period);

private:
    // Reports the period when it is at least the threshold long.
    void report(const AwayPeriod& period);

    Clock m_now;
    Scheduler& m_scheduler;
    std::shared_ptr<IdleTimeSource> m_idleTime;
    std::shared_ptr<SleepEvents> m_sleepEvents;
    std::unique_ptr<ScheduledTimer> m_timer;
    std::unique_ptr<SleepWatch> m_sleepWatch;
    std::optional<QDateTime> m_awayStart;
    std::optional<QDateTime> m_sleepStart;
};

} // namespace quillmoor
